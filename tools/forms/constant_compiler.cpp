// A program's constant block compiled from its source, one constant a line.
#include <algorithm>

#include "form_source.h"
#include "source_tokens.h"

namespace qelto::tools {

using forms::Bytes;
using forms::ByteWriter;

// Constants are laid out back to back, each recording its start offset: a text through ztext, a
// bytes constant as a word 1 followed by the file written as a blob. A repeated name, a missing
// 'file' word or an unknown kind stops with in.fail.
Bytes compileConstants(const std::string& source, const std::string& sourceName,
                       const std::filesystem::path& baseDir, std::vector<Constant>* constants) {
  StatementReader in(sourceName, baseDir);
  ByteWriter w;
  std::vector<Constant> found;
  for (const Line& line : tokenize(source, sourceName)) {
    in.start(line);
    std::string kind = in.word();
    Constant c;
    c.name = in.word();
    c.offset = static_cast<std::uint32_t>(w.size());
    if (std::any_of(found.begin(), found.end(), [&](const Constant& f) { return f.name == c.name; }))
      in.fail("constant " + c.name + " given twice");
    if (kind == "text") {
      c.text = true;
      w.ztext(in.ztext());
    } else if (kind == "bytes") {
      if (in.word() != "file") in.fail("'file' expected");
      Bytes b = in.file();
      w.u32(1);
      w.blob(b);
    } else {
      in.fail("a constant is 'text NAME \"...\"' or 'bytes NAME file \"...\"'");
    }
    in.end();
    while (w.size() % 4) w.data().push_back(0);
    found.push_back(std::move(c));
  }
  if (constants) *constants = std::move(found);
  return w.take();
}

}  // namespace qelto::tools
