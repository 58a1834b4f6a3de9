// The program's component libraries and types: names, state flags and the
// property type codes of every property, by index.
//
// The control interface routines and library notify routines belong to the
// layers above (controls, commands); they are filled in at start through the
// setters below before the program header is handed to the runtime.
#pragma once

#include <cstdint>
#include <span>

#include "forms/records.h"
#include "frame/program.h"

namespace qelto::forms {

constexpr std::uint32_t kWindowType = 0x00010001;
constexpr std::uint32_t kPicBoxType = 0x00010006;
constexpr std::uint32_t kLabelType = 0x0001000A;
constexpr std::uint32_t kButtonType = 0x0001000B;
constexpr std::uint32_t kHyperLinkerType = 0x0001001D;
constexpr std::uint32_t kPicBtnType = 0x0001002D;
constexpr std::uint32_t kHtmlViewerType = 0x00020001;
constexpr std::uint32_t kRegexType = 0x00030001;
constexpr std::uint32_t kSysVolumeType = 0x00070001;

constexpr std::uint32_t kLibraryCount = 8;

// Common properties of every visual item, held in its control record.
constexpr int kCommonPropertyCount = 8;
enum CommonProperty { kLeft, kTop, kWidth, kHeight, kTag, kVisible, kDisable, kMousePointer };

// The component type of a TypeRef; null for an unknown or unused type.
const ComponentTypeInfo* findComponentType(std::uint32_t typeRef);

// Every type this program uses, with its TypeRef.
struct ProgramType {
  std::uint32_t typeRef;
  const ComponentTypeInfo* info;
};
std::span<const ProgramType> programTypes();

// The library records (index 0 here is library 1 of a TypeRef).
const LibraryInfo* const* programLibraries();

void setControlInterface(std::uint32_t typeRef, ControlInterfaceRoutine routine);
void setLibraryNotify(std::uint32_t libraryIndex, NotifyRoutine routine);  // library index from 1

}  // namespace qelto::forms
