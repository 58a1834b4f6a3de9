/*
 * Turns the numbers the archive stores into the names the form source uses, and back for events.
 * Events are looked up in one of two places: negative indices in a table shared by every component
 * type, and indices from zero upwards in a per-type table chosen by typeEvents. Type and property
 * names come from findComponentType's records, and a type's own properties sit after the
 * kCommonPropertyCount common ones.
 */
#include "source_names.h"

#include <cstdio>
#include <span>

#include "forms/component_types.h"

namespace qelto::tools {

using namespace qelto::forms;

namespace {

struct EventName {
  std::int32_t index;
  const char* name;
};

// Negative indices only; eventName consults this table for any index below zero, whatever the
// component type.
constexpr EventName kCommonEvents[] = {
    {-1, "LeftDown"},  {-2, "LeftUp"},   {-3, "LeftDoubleClick"}, {-4, "RightDown"},
    {-5, "RightUp"},   {-6, "MouseMove"}, {-7, "GotFocus"},       {-8, "LostFocus"},
    {-9, "KeyDown"},   {-10, "KeyUp"},    {-11, "Char"},          {-12, "Wheel"},
};
constexpr EventName kWindowEvents[] = {
    {0, "Created"},   {1, "CanClose"},        {2, "WillBeDestroyed"}, {3, "Moved"},    {4, "Resized"},
    {5, "Activated"}, {6, "Deactivated"},     {7, "Idle"},            {8, "FirstActivated"},
    {9, "TrayNotify"}, {10, "Shown"},         {11, "Hidden"},         {12, "CloseRequested"},
};
constexpr EventName kHtmlViewerEvents[] = {
    {0, "NavigateStarting"},  {1, "NavigateDone"},  {2, "LoadStarted"},          {3, "LoadProgress"},
    {4, "LoadDone"},          {5, "DocumentReady"}, {6, "StatusTextChanged"},    {7, "TitleChanged"},
    {8, "CommandStateChanged"}, {9, "NewWindowStarting"},
};
constexpr EventName kPicBtnEvents[] = {{0, "Click"}};
constexpr EventName kButtonEvents[] = {{0, "Clicked"}};
constexpr EventName kLabelEvents[] = {{0, "FeedbackEvent"}};
constexpr EventName kSysVolumeEvents[] = {{0, "VolumeChanged"}, {1, "MuteChanged"}};

// Types without a case here, and unknown types, get an empty table, so their non-negative events
// always print as plain numbers.
std::span<const EventName> typeEvents(std::uint32_t type) {
  switch (type) {
    case kWindowType: return kWindowEvents;
    case kHtmlViewerType: return kHtmlViewerEvents;
    case kPicBtnType: return kPicBtnEvents;
    case kButtonType: return kButtonEvents;
    case kLabelType: return kLabelEvents;
    case kSysVolumeType: return kSysVolumeEvents;
    default: return {};
  }
}

}  // namespace

// For example, index -3 gives "LeftDoubleClick" for any type, index 0 on kButtonType gives
// "Clicked", and index 5 on kButtonType has no entry and gives "5".
std::string eventName(std::uint32_t type, std::int32_t index) {
  for (const auto& e : index < 0 ? std::span<const EventName>(kCommonEvents) : typeEvents(type))
    if (e.index == index) return e.name;
  return std::to_string(index);
}

// The common names are searched before the type's own, so if both tables held the same name the
// negative common index would be returned.
std::optional<std::int32_t> eventIndex(std::uint32_t type, const std::string& name) {
  for (const auto& e : kCommonEvents)
    if (name == e.name) return e.index;
  for (const auto& e : typeEvents(type))
    if (name == e.name) return e.index;
  return std::nullopt;
}

std::string typeName(std::uint32_t type) {
  // An unknown type prints as eight upper-case hex digits, so 0x1234 becomes "0x00001234".
  if (const ComponentTypeInfo* t = findComponentType(type)) return t->englishName;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", type);
  return buf;
}

const char* propertyName(std::uint32_t type, int own) {
  const ComponentTypeInfo* t = findComponentType(type);
  // Own property n is stored at slot kCommonPropertyCount + n of the type's property list; an
  // unknown type gives "?".
  return t ? t->properties[kCommonPropertyCount + own].englishName : "?";
}

std::int16_t propertyCode(std::uint32_t type, int own) {
  // Reads the value type code from the same slot that propertyName takes its name from.
  return findComponentType(type)->properties[kCommonPropertyCount + own].typeCode;
}

}  // namespace qelto::tools
