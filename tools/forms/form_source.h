// The readable source of a form description, and its translation to and from
// the binary archive.
//
// Source format (UTF-8 text; '#' starts a comment; one statement per line;
// indentation is only for the reader):
//
//   handlers OnStart OnTray ...      handler table order: a name's position is its offset
//   form 0x52010001
//     header 0 0x19010004 "" ""      the record's two dwords and two texts
//     item 0x06010000 window         a control record: id and type
//       geometry 50 50 1132 599
//       state visible tabstop
//       on Created OnStart           event binding: event name or number, handler name, @offset or none
//       unit 6                       UnitData version (no unit line: empty UnitData)
//       set Caption "启动"
//       set BackPicture file "launcher.jpg"
//       set Font font height=-12 weight=400 charset=134 face="宋体"
//     item 0x260100AC menu           a menu-item record
//       caption "托盘菜单"
//       level 0
//       flags hidden
//       handler none
//
// Strings are UTF-8 and become GBK; \xHH puts a raw byte, \\ \" \r \n \t as usual.
// Records that do not decode and re-encode to the same bytes are kept as hex
// (item ... raw hex "...", unitdata hex "...", itemlist hex "..."), so any
// archive dumps and compiles back to the same bytes.
#pragma once

#include <filesystem>
#include <string>

#include "forms/bytes.h"

namespace qelto::tools {

struct SourceError {
  std::string message;
};

// Compiles source text; files named in it are read relative to baseDir.
// handlerNames receives the declared handler table. Throws SourceError.
forms::Bytes compileSource(const std::string& source, const std::string& sourceName,
                           const std::filesystem::path& baseDir, std::vector<std::string>* handlerNames);

// A program's constant block, from a source of one constant a line:
//   text NAME "..."              GBK bytes and a NUL
//   bytes NAME file "name"       a byte set: dword 1, dword length, the bytes
// Each constant starts on a 4-byte boundary; constants receives the names and
// offsets in source order. Throws SourceError.
struct Constant {
  std::string name;
  std::uint32_t offset = 0;
  bool text = false;
};
forms::Bytes compileConstants(const std::string& source, const std::string& sourceName,
                              const std::filesystem::path& baseDir, std::vector<Constant>* constants);

// Dumps an archive as source; pictures and other large blobs are written as
// files into fileDir. Throws SourceError when the archive cannot be read.
std::string dumpArchive(std::span<const std::uint8_t> archive, const std::filesystem::path& fileDir);

}  // namespace qelto::tools
