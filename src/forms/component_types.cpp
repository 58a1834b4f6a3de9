/*
 * Builds static tables of component libraries, their types and each type's properties, and answers
 * lookups by TypeRef. A TypeRef packs a library number from 1 in its high 16 bits and a type index
 * from 1 in its low 16 bits; mutableType decodes it against gLibraries. Type records are mutable
 * globals, so the setters at the end can fill in control interface and notify routines.
 * findComponentType then returns those same records.
 */
#include "forms/component_types.h"

#include <array>

namespace qelto::forms {

namespace {

// Fills only the English name and the property type code; every other field is null or zero.
constexpr PropertyInfo p(const char* english, std::int16_t code) { return {nullptr, english, nullptr, code, 0, nullptr}; }

// These eight come first in each visual type's table, so their indexes match the CommonProperty
// enum and kCommonPropertyCount.
#define QELTO_COMMON_PROPERTIES                                                                          \
  p("left", prop::kInt2), p("top", prop::kInt2), p("width", prop::kInt2), p("height", prop::kInt2),       \
      p("tag", prop::kText), p("visible", prop::kBool), p("disable", prop::kBool),                         \
      p("MousePointer", prop::kMousePointer)

// Each entry's position in a table is its property index, so inserting or reordering entries
// shifts every later index.
const PropertyInfo kWindowProperties[] = {
    QELTO_COMMON_PROPERTIES,
    p("Caption", prop::kText),
    p("Border", prop::kChoice),
    p("BackColour", prop::kBackColour),
    p("BackPicture", prop::kPicture),
    p("PictureMode", prop::kChoice),
    p("BackMusic", prop::kSound),
    p("PlayCount", prop::kChoice),
    p("ControlBox", prop::kBool),
    p("MaxButton", prop::kBool),
    p("MinButton", prop::kBool),
    p("Position", prop::kChoice),
    p("Movable", prop::kBool),
    p("Icon", prop::kIcon),
    p("EnterMovesFocus", prop::kBool),
    p("EscCloses", prop::kBool),
    p("F1OpensHelp", prop::kBool),
    p("HelpFile", prop::kFileName),
    p("HelpContext", prop::kInt2),
    p("ShowInTaskbar", prop::kBool),
    p("DragAnywhere", prop::kBool),
    p("Shape", prop::kChoice),
    p("AlwaysOnTop", prop::kBool),
    p("KeepTitleActive", prop::kBool),
    p("WindowClass", prop::kText),
};

// The menu type has no common properties: caption is index 0.
const PropertyInfo kMenuProperties[] = {
    p("caption", prop::kText), p("checked", prop::kBool), p("disable", prop::kBool), p("visible", prop::kBool)};

const PropertyInfo kPicBoxProperties[] = {
    QELTO_COMMON_PROPERTIES,       p("Border", prop::kChoice),        p("BackColour", prop::kBackColour),
    p("Picture", prop::kPicture),  p("DisplayMode", prop::kChoice),   p("Animate", prop::kBool),
    p("DataSource", prop::kDataSource), p("DataField", prop::kDataField),
};

const PropertyInfo kLabelProperties[] = {
    QELTO_COMMON_PROPERTIES,
    p("Caption", prop::kText),
    p("TextEffect", prop::kChoice),
    p("Border", prop::kChoice),
    p("GradientBorderWidth", prop::kInt2),
    p("GradientBorderColour1", prop::kColourTransparent),
    p("GradientBorderColour2", prop::kColourTransparent),
    p("GradientBorderColour3", prop::kColourTransparent),
    p("Font", prop::kFont),
    p("TextColour", prop::kColour),
    p("BackColour", prop::kBackColour),
    p("BackPicture", prop::kPicture),
    p("BackPictureMode", prop::kChoice),
    p("GradientBackMode", prop::kChoice),
    p("GradientBackColour1", prop::kColourTransparent),
    p("GradientBackColour2", prop::kColourTransparent),
    p("GradientBackColour3", prop::kColourTransparent),
    p("HorizontalAlign", prop::kChoice),
    p("WordWrap", prop::kBool),
    p("VerticalAlign", prop::kChoice),
    p("DataSource", prop::kDataSource),
    p("DataField", prop::kDataField),
};

const PropertyInfo kButtonProperties[] = {
    QELTO_COMMON_PROPERTIES,          p("Picture", prop::kPicture),       p("IsDefault", prop::kChoice),
    p("Caption", prop::kText),        p("HorizontalAlign", prop::kChoice), p("VerticalAlign", prop::kChoice),
    p("Font", prop::kFont),
};

const PropertyInfo kHyperLinkerProperties[] = {
    QELTO_COMMON_PROPERTIES,
    p("Caption", prop::kText),
    p("LinkKind", prop::kChoice),
    p("MailAddress", prop::kText),
    p("WebAddress", prop::kText),
    p("NormalColour", prop::kColour),
    p("VisitedColour", prop::kColour),
    p("HoverColour", prop::kColour),
    p("BackColour", prop::kBackColour),
    p("Border", prop::kChoice),
    p("Font", prop::kFont),
};

const PropertyInfo kPicBtnProperties[] = {
    QELTO_COMMON_PROPERTIES,
    p("ButtonKind", prop::kChoice),
    p("Checked", prop::kBool),
    p("NormalPicture", prop::kPicture),
    p("HoverPicture", prop::kPicture),
    p("PressedPicture", prop::kPicture),
    p("DisabledPicture", prop::kPicture),
    p("RegionColour", prop::kBackColour),
};

// Belongs to library 2, not the core library.
const PropertyInfo kHtmlViewerProperties[] = {
    QELTO_COMMON_PROPERTIES,       p("FontSize", prop::kChoice), p("Offline", prop::kBool),
    p("Silent", prop::kBool),      p("url", prop::kFileName),    p("StatusText", prop::kText),
    p("Caption", prop::kText),     p("PreviewInDesignMode", prop::kBool),
};

#undef QELTO_COMMON_PROPERTIES

// N is deduced from the array, so propertyCount always matches the table's length.
template <std::size_t N>
constexpr ComponentTypeInfo type(const char* english, std::uint32_t flags, const PropertyInfo (&props)[N]) {
  ComponentTypeInfo t;
  t.name = english;
  t.englishName = english;
  t.stateFlags = flags;
  t.propertyCount = N;
  t.properties = props;
  return t;
}
// Leaves the property count and table at ComponentTypeInfo's defaults.
ComponentTypeInfo typeWithoutProperties(const char* english, std::uint32_t flags) {
  ComponentTypeInfo t;
  t.name = english;
  t.englishName = english;
  t.stateFlags = flags;
  return t;
}

// Library 1 (core): the types are at their fixed indexes; the others are unused.
std::array<ComponentTypeInfo, 45> gCoreTypes = [] {
  // Slots left unassigned stay value-initialised; mutableType refuses them through unused().
  std::array<ComponentTypeInfo, 45> t{};
  // The array index is the TypeRef index minus 1: slot 0 is 0x00010001, slot 28 is 0x0001001D, and
  // slot 44 is 0x0001002D.
  t[0] = type("window", 0x800000D0, kWindowProperties);
  t[2] = type("menu", 0x80000004, kMenuProperties);
  t[5] = type("PicBox", 0x840100C0, kPicBoxProperties);
  t[9] = type("Label", 0x84012040, kLabelProperties);
  t[10] = type("Button", 0x80000840, kButtonProperties);
  t[28] = type("HyperLinker", 0x80010040, kHyperLinkerProperties);
  t[44] = type("PicBtn", 0x80010040, kPicBtnProperties);
  return t;
}();
std::array<ComponentTypeInfo, 1> gBrowserTypes = {type("HtmlViewer", 0x00000040, kHtmlViewerProperties)};
std::array<ComponentTypeInfo, 1> gRegexTypes = {typeWithoutProperties("regex", 0xE0000000)};
std::array<ComponentTypeInfo, 1> gMultimediaTypes = {typeWithoutProperties("SysVolume", 0x80008040)};

LibraryInfo library(const char* name, std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                    const char* identifier, std::span<ComponentTypeInfo> types) {
  LibraryInfo l;
  l.identifier = identifier;
  l.versionMajor = major;
  l.versionMinor = minor;
  l.versionBuild = build;
  l.name = name;
  l.typeCount = static_cast<std::uint32_t>(types.size());
  l.types = types.data();
  return l;
}

// Array position is the library number minus 1: core is 1, browser 2, regex 3, multimedia 7.
// Libraries given {} have no types, so any TypeRef into them fails.
std::array<LibraryInfo, kLibraryCount> gLibraries = {
    library("core", 3, 7, 1, "d09f2340818511d396f6aaf844c7e325", gCoreTypes),
    library("browser", 1, 1, 1, "b5a86d1a4a5f4a8d8b0c61b2a1d3c401", gBrowserTypes),
    library("regex", 1, 0, 1, "c6f1b0e2a0f34b3a9f6e2d7c3b1a5e02", gRegexTypes),
    library("data", 2, 0, 1, "a1e4c7d0b3f6492e8a5d0c3f6b9e2d03", {}),
    library("system", 2, 0, 1, "e2b5d8f1c4a7403f9b6e1d4a7c0f3e04", {}),
    library("extension", 1, 0, 1, "f3c6e9a2d5b8414a8c7f2e5b8d1a4f05", {}),
    library("multimedia", 1, 0, 1, "a4d7fab3e6c9425b9d80f3c6e9b2a506", gMultimediaTypes),
    library("internet", 1, 0, 1, "b5e8abc4f7da436cae91a4d7fac3b607", {}),
};

// Gives the runtime an array of pointers in library order, built once from gLibraries.
std::array<const LibraryInfo*, kLibraryCount> gLibraryPointers = [] {
  std::array<const LibraryInfo*, kLibraryCount> a{};
  for (std::size_t i = 0; i < kLibraryCount; ++i) a[i] = &gLibraries[i];
  return a;
}();

ComponentTypeInfo* mutableType(std::uint32_t typeRef) {
  // 0x0001002D splits into library 1 and index 45, which gives gCoreTypes[44]; 0x00070001 gives
  // the multimedia library's only type.
  std::uint32_t lib = typeRef >> 16, index = typeRef & 0xFFFF;
  // Library 0, a library above kLibraryCount, or index 0 gives null.
  if (lib < 1 || lib > kLibraryCount || index < 1) return nullptr;
  LibraryInfo& l = gLibraries[lib - 1];
  if (index > l.typeCount) return nullptr;
  // types points to const, but the arrays behind it are non-const globals, so setControlInterface
  // can write through this pointer.
  auto* t = const_cast<ComponentTypeInfo*>(&l.types[index - 1]);
  return t->unused() ? nullptr : t;
}

// Each pointer must name the slot its TypeRef decodes to; adding a type means matching both.
const ProgramType kProgramTypes[] = {
    {kWindowType, &gCoreTypes[0]},    {kMenuType, &gCoreTypes[2]},         {kPicBoxType, &gCoreTypes[5]},
    {kLabelType, &gCoreTypes[9]},     {kButtonType, &gCoreTypes[10]},      {kHyperLinkerType, &gCoreTypes[28]},
    {kPicBtnType, &gCoreTypes[44]},   {kHtmlViewerType, &gBrowserTypes[0]}, {kRegexType, &gRegexTypes[0]},
    {kSysVolumeType, &gMultimediaTypes[0]},
};

}  // namespace

const ComponentTypeInfo* findComponentType(std::uint32_t typeRef) { return mutableType(typeRef); }

std::span<const ProgramType> programTypes() { return kProgramTypes; }

const LibraryInfo* const* programLibraries() { return gLibraryPointers.data(); }

// An unknown or unused TypeRef is ignored without any report.
void setControlInterface(std::uint32_t typeRef, ControlInterfaceRoutine routine) {
  if (ComponentTypeInfo* t = mutableType(typeRef)) t->controlInterface = routine;
}

// Library indexes count from 1; out-of-range indexes are ignored.
void setLibraryNotify(std::uint32_t libraryIndex, NotifyRoutine routine) {
  if (libraryIndex >= 1 && libraryIndex <= kLibraryCount) gLibraries[libraryIndex - 1].notify = routine;
}

}  // namespace qelto::forms
