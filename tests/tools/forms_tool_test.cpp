// The form description compiler, run as a program: dump → compile gives the
// same bytes for every archive it accepts; corrupt archives end with one line
// and status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "sample_description.h"
#include "test_dirs.h"

namespace qelto::forms {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory from mkdtemp, which fills in the XXXXXX in place, and the built
// qelto-forms program; TearDown removes the directory with all the tool wrote into it.
class FormsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qelto-forms-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    tool_ = qelto::testing::binaryDir() / "qelto-forms";
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Result {
    int status;
    std::string err;
  };
  Result run(const std::string& args) {
    // Stderr is sent to a file in the test directory, so each check can print what the tool said.
    std::string cmd = tool_.string() + " " + args + " 2>" + (dir_ / "stderr").string();
    int rc = std::system(cmd.c_str());
    // A run that did not exit normally counts as status -1, which never equals the 0 or 1 the
    // tests expect.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read(dir_ / "stderr")};
  }
  static std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void write(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // dump → compile; returns the recompiled bytes and leaves the source in dir_/name.src.
  Bytes roundTrip(const Bytes& archive, const std::string& name) {
    // The archive is written as name.bin, dumped to name.src and compiled back to name.out. A
    // nonzero status fails the test, but whatever name.out holds is still returned, so the byte
    // comparison reports too.
    write(dir_ / (name + ".bin"), archive);
    auto d = run("dump " + (dir_ / (name + ".bin")).string() + " " + (dir_ / (name + ".src")).string());
    EXPECT_EQ(d.status, 0) << d.err;
    auto c = run("compile " + (dir_ / (name + ".src")).string() + " " + (dir_ / (name + ".out")).string());
    EXPECT_EQ(c.status, 0) << c.err;
    std::string out = read(dir_ / (name + ".out"));
    return Bytes(out.begin(), out.end());
  }

  fs::path dir_, tool_;
};

TEST_F(FormsTool, DumpThenCompileGivesTheSameBytes) {
  // The expected bytes come from the library writer, so the tool must reproduce exactly what the
  // reader and writer agree on.
  const Bytes archive = writeFormDescription(testing::sampleDescription());
  EXPECT_EQ(roundTrip(archive, "sample"), archive);
  std::string source = read(dir_ / "sample.src");
  // Readable: names, events, properties and pictures as files.
  EXPECT_NE(source.find("name \"图形按钮1\""), std::string::npos) << source;
  EXPECT_NE(source.find("on TrayNotify @1"), std::string::npos);
  EXPECT_NE(source.find("on LeftDown none"), std::string::npos);
  EXPECT_NE(source.find("set Caption \"启动\""), std::string::npos);
  EXPECT_NE(source.find("set HoverColour 0x00C56A31"), std::string::npos);
  EXPECT_NE(source.find("flags hidden"), std::string::npos);
  EXPECT_NE(source.find("state visible disabled"), std::string::npos);
  // Extracted blobs are named by form id and item id, each as eight hex digits, then the property
  // name, with an extension chosen from the bytes' leading magic.
  EXPECT_TRUE(fs::exists(dir_ / "52010001-06010000-BackPicture.jpg"));
  EXPECT_TRUE(fs::exists(dir_ / "52010001-16010157-NormalPicture.bmp"));
  // A second dump reads the same.
  roundTrip(archive, "again");
  EXPECT_EQ(read(dir_ / "again.src"), source);
}

// Each oddity below is one the dumper cannot express as ordinary statements, so it falls back to
// raw, hex or placeholder lines, and the round trip must still give every byte back.
TEST_F(FormsTool, OddArchivesSurviveAsHex) {
  FormDescription d = testing::sampleDescription();
  // A menu record with bytes after its slots, a control record cut inside its
  // fixed fields, UnitData of a version the type does not know, a font record
  // with bytes after the face name.
  Bytes menu = testing::menuItem("m", 0, 0, 1);
  // One extra byte after the slots makes writing the parsed menu record differ from the blob, so
  // the dumper prints the whole item as raw hex.
  menu.push_back(9);
  d.forms[0].items.items.push_back({0x260100B0, menu});
  // Six bytes end before a control record's fixed fields, so the parser rejects them and this item
  // is printed raw as well.
  d.forms[0].items.items.push_back({0x16010001, Bytes{1, 0, 1, 0, 0, 0}});
  // A button whose UnitData the schema reader does not accept is dumped as a single unitdata hex
  // line.
  Bytes future = testing::control(kButtonType, "b", 0, 0, 1, 1, 0, {}, Bytes{2, 0, 0, 0});
  d.forms[1].items.items.push_back({0x16010002, future});
  ControlRecord label = parseControlRecord(d.forms[1].items.items[1].blob).value();
  UnitData u = readUnitData(*unitDataSchema(kLabelType), label.unitData).value();
  // The face starts at offset 28, so byte 28 being zero gives an empty face; the 'x' at offset 40
  // is a nonzero byte after it, so fontText declines and the font is printed as hex.
  Bytes font(60, 0);
  font[40] = 'x';
  u.setBytes(label::kFont, font);
  label.unitData = writeUnitData(u);
  d.forms[1].items.items[1].blob = writeControlRecord(label);
  Bytes archive = writeFormDescription(d);
  // Non-zero placeholders and bytes after the archive.
  storeU32(archive.data() + 4 + 4 * 3, 0xDEADBEEF);
  archive.push_back(0x5A);
  EXPECT_EQ(roundTrip(archive, "odd"), archive);

  // An item list laid out with a gap between the items.
  FormDescription one;
  one.forms.push_back({});
  one.forms[0].id = 0x52010001;
  one.forms[0].items.items = {{0x06010000, Bytes{1, 2}}};
  Bytes gap = writeFormDescription(one);
  // Offsets: buffer starts at 4+8+4+4+4+4+4+4 = 36; give the item offset 4 and grow the buffer.
  std::size_t buffer = 36;
  storeU32(gap.data() + buffer - 4, loadU32(gap.data() + buffer - 4) + 4);
  storeU32(gap.data() + buffer + 4, 4);
  gap.insert(gap.begin() + static_cast<std::ptrdiff_t>(buffer + 8), {0, 0, 0, 0});
  // The reader still accepts the spread-out buffer; only writeItemList giving different bytes
  // shows the gap, so the dumper must emit an itemlist line.
  ASSERT_TRUE(readFormDescription(gap));
  EXPECT_EQ(roundTrip(gap, "gap"), gap);
}

TEST_F(FormsTool, HandwrittenSourceCompilesAndDumpsBack) {
  // The GIF87a magic followed by a few arbitrary bytes is all fileExtension looks at; nothing
  // decodes the picture.
  const Bytes picture = {'G', 'I', 'F', '8', '7', 'a', 1, 2, 3};
  write(dir_ / "bar.gif", picture);
  // The handwritten source names its handlers instead of using @offsets, and each 'unit' line
  // comes before the 'set' lines, which fail without it.
  std::ofstream(dir_ / "form.src") << R"(# splash
handlers OnSplashCreated OnBarPressed
form 0x52010126
  header 0 0x1901012A "" ""
  item 0x06010125 window
    geometry 50 50 380 250
    state visible
    on Created OnSplashCreated
    unit 6
    set Border 0
    set Caption "载入中\r\n请稍候"
  item 0x16010129 PicBox
    name "图片框1"
    geometry 63 145 260 10
    state visible
    on LeftDown OnBarPressed
    unit 2
    set DisplayMode 1
    set Picture file "bar.gif"
)";
  // The third path asks compile to also write the handler list as QELTO_HANDLER lines, in
  // declaration order.
  auto c = run("compile " + (dir_ / "form.src").string() + " " + (dir_ / "form.bin").string() + " " +
               (dir_ / "handlers.inc").string());
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(read(dir_ / "handlers.inc").find("QELTO_HANDLER(OnSplashCreated)\nQELTO_HANDLER(OnBarPressed)\n") !=
                std::string::npos,
            true);
  std::string bin = read(dir_ / "form.bin");
  auto d = readFormDescription({reinterpret_cast<const std::uint8_t*>(bin.data()), bin.size()});
  ASSERT_TRUE(d);
  const ControlRecord box = parseControlRecord(d->forms[0].items.items[1].blob).value();
  EXPECT_EQ(box.name, "图片框1"_gbk);
  // OnBarPressed is the second declared handler, so LeftDown (-1) binds to index 1.
  EXPECT_EQ(box.events, (std::vector<EventBinding>{{-1, 1}}));
  UnitData u = readUnitData(*unitDataSchema(kPicBoxType), box.unitData).value();
  EXPECT_EQ(Bytes(u.bytes(picbox::kPicture).begin(), u.bytes(picbox::kPicture).end()), picture);
  EXPECT_EQ(u.word(picbox::kDisplayMode), 1u);
  const ControlRecord win = parseControlRecord(d->forms[0].items.items[0].blob).value();
  EXPECT_EQ(readUnitData(*unitDataSchema(kWindowType), win.unitData)->text(window::kCaption),
            "载入中\r\n请稍候"_gbk);

  Bytes archive(bin.begin(), bin.end());
  // Once compiled, a handwritten source is an archive like any other: dumping and recompiling it
  // must give the same bytes again.
  EXPECT_EQ(roundTrip(archive, "again"), archive);
}

TEST_F(FormsTool, CorruptArchivesAndBadSourcesFailWithOneLine) {
  const Bytes archive = writeFormDescription(testing::sampleDescription());
  // Cuts at 0, 3 and 40 bytes, at half and one byte short of the end; each must end with status 1
  // and exactly one stderr line that names the file.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{40}, archive.size() / 2, archive.size() - 1}) {
    write(dir_ / "cut.bin", Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(cut)));
    auto r = run("dump " + (dir_ / "cut.bin").string());
    EXPECT_EQ(r.status, 1) << cut;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("cut.bin"), std::string::npos) << r.err;
  }
  // The expected messages follow the 'name:line:' prefix, and the source file is called src so
  // that find matches them inside the full path.
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"form 1\n  item 2 window\n    unit 7\n", "src:3: '7' is not a number in range"},
      {"form 1\n  item 2 Button\n    unit 1\n    set Nope 1\n", "src:4: Button has no stored property Nope"},
      {"form 1\n  item 2 window\n    unit 2\n    set Shape 1\n", "src:4: Shape is stored from version 3 on"},
      {"form 1\n  item 2 window\n    on Created Missing\n", "src:3: handler 'Missing' is not declared"},
      {"item 2 window\n", "src:1: 'item' outside a form"},
      {"form 1\n  item 2 window\n    name \"x", "src:3: unterminated text"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "src") << c.source;
    auto r = run("compile " + (dir_ / "src").string() + " " + (dir_ / "x.bin").string());
    EXPECT_EQ(r.status, 1) << c.source;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace qelto::forms
