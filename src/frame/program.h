// What a compiled program hands the runtime at start: the program header with
// its handler table, constant block, form description, component libraries
// and DLL-command names.
//
// The original records are 32-bit layouts of pointers and dwords; here they
// are plain C++ records with the same fields in the same order, since
// pointers are 8 bytes wide on this platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelto {

// The runtime's notification entry and a library's notify routine share one
// shape: (code, argument, second argument) → word. Arguments may carry pointers.
using NotifyRoutine = std::intptr_t (*)(std::int32_t code, std::intptr_t arg, std::intptr_t arg2);

// A component type's interface routine: hands out its operations by number
// (1 create, 4 set own property, 5 get all properties, 6 get own property,
// 10 is-default-button); none for an operation the type lacks.
using ControlOperation = void*;
using ControlInterfaceRoutine = ControlOperation (*)(std::int32_t operation);

// Property type codes: how a property's value is carried and converted.
namespace prop {
constexpr std::int16_t kInt = 1000;
constexpr std::int16_t kInt2 = 1001;
constexpr std::int16_t kDouble = 1002;
constexpr std::int16_t kBool = 1003;
constexpr std::int16_t kDateTime = 1004;
constexpr std::int16_t kText = 1005;
constexpr std::int16_t kChoice = 1006;
constexpr std::int16_t kText2 = 1007;
constexpr std::int16_t kText3 = 1008;
constexpr std::int16_t kPicture = 1009;
constexpr std::int16_t kIcon = 1010;
constexpr std::int16_t kMousePointer = 1011;
constexpr std::int16_t kSound = 1012;
constexpr std::int16_t kFont = 1013;
constexpr std::int16_t kColour = 1014;
constexpr std::int16_t kColourTransparent = 1015;
constexpr std::int16_t kFileName = 1016;
constexpr std::int16_t kBackColour = 1017;
constexpr std::int16_t kDataSource = 1018;
constexpr std::int16_t kDataField = 1020;
constexpr std::int16_t kBinary = 1023;
constexpr std::int16_t kBinary2 = 1024;
}  // namespace prop

struct PropertyInfo {
  const char* name = nullptr;         // GBK, may be null
  const char* englishName = nullptr;  // may be null
  const char* description = nullptr;  // may be null
  std::int16_t typeCode = 0;
  std::uint16_t state = 0;
  const char* const* choices = nullptr;
};

// State-flag bits of a component type that the form engine tests.
namespace typeflag {
constexpr std::uint32_t kEvents = 0x40;
constexpr std::uint32_t kEvents2 = 0x04;
constexpr std::uint32_t kNoRebuild = 0x10;
constexpr std::uint32_t kDefaultButton = 0x800;
constexpr std::uint32_t kNeverShown = 0x8000;
constexpr std::uint32_t kNoFocus = 0x10000;
constexpr std::uint32_t kPassesDrags = 0x04000000;
}  // namespace typeflag

struct ComponentTypeInfo {
  const char* name = nullptr;         // GBK
  const char* englishName = nullptr;
  std::uint32_t reserved1[3] = {};
  std::uint32_t stateFlags = 0;
  std::uint32_t reserved2[3] = {};
  std::uint32_t propertyCount = 0;
  const PropertyInfo* properties = nullptr;
  ControlInterfaceRoutine controlInterface = nullptr;
  std::uint32_t reserved3[2] = {};

  bool unused() const { return englishName == nullptr && stateFlags == 0 && propertyCount == 0; }
};

constexpr std::uint32_t kLibraryFormat = 0x01312D65;

struct LibraryInfo {
  std::uint32_t format = kLibraryFormat;
  const char* identifier = nullptr;  // 32 hexadecimal digits
  std::uint32_t versionMajor = 0, versionMinor = 0, versionBuild = 0;
  const char* name = nullptr;  // GBK
  std::uint32_t typeCount = 0;
  const ComponentTypeInfo* types = nullptr;
  NotifyRoutine notify = nullptr;  // may be null
};

// TypeRef = library index (from 1) << 16 | type index (from 1).
constexpr std::uint32_t typeRef(std::uint32_t library, std::uint32_t type) { return library << 16 | type; }

// The application's handler table. A handler offset in the form description
// is an index into it; the runtime resolves offsets to handler numbers
// (index + 1, 0 = none) which the form engine maps back to entries.
struct HandlerTable {
  const void* const* entries = nullptr;
  std::uint32_t count = 0;
};

struct ProgramHeader {
  std::uint32_t mode = 0;  // non-zero: Position-based first show and hidden owner
  std::uint32_t reserved = 0;
  std::uint32_t programNumber = 0;
  HandlerTable handlerBase;
  const std::uint8_t* constantBlock = nullptr;
  std::uint32_t constantBlockLength = 0;
  const std::uint8_t* formDescription = nullptr;
  std::uint32_t formDescriptionLength = 0;
  std::uint32_t componentLibraryCount = 0;
  const LibraryInfo* const* libraries = nullptr;
  std::uint32_t dllCommandCount = 0;
  const char* const* dllLibraryNames = nullptr;
  const char* const* dllFunctionNames = nullptr;
};

}  // namespace qelto
