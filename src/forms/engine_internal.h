// The engine's state, shared by its units (engine, window component,
// pre-translation). Not for use outside src/forms/.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/form_table.h"
#include "forms/menu_bar.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "platform/window.h"

namespace qelto::forms::detail {

using platform::WindowHandle;

// The window component's live state, per form window.
struct FormWindowData {
  std::uint32_t formId = 0;
  std::uint32_t itemId = 0;
  UnitData settings;
  WindowHandle owner = 0;
  struct DecodedPicture;
  std::shared_ptr<DecodedPicture> picture;  // decoded BackPicture, made on first paint
};

// An item window: which item of which form it shows.
struct ItemRef {
  std::uint32_t formId = 0;
  std::uint32_t itemId = 0;
};

// A drag of a form window by a press anywhere on it.
struct Drag {
  WindowHandle form = 0;
  platform::Point startPointer;
  platform::Point startOrigin;
};

}  // namespace qelto::forms::detail

namespace qelto::forms {

struct Engine::Impl {
  EngineHost* host = nullptr;
  HandlerTable handlers;
  FormTable table;
  std::map<platform::WindowHandle, detail::ItemRef> itemWindows;
  std::map<platform::WindowHandle, detail::FormWindowData> formWindows;
  std::map<platform::WindowHandle, platform::WindowProcedure> previousProcedures;
  int rebuilding = 0;
  std::optional<detail::Drag> drag;

  EngineHost& h();

  // Live item access.
  static std::optional<ControlRecord> record(const Item& item) { return parseControlRecord(item.blob); }
  static void store(Item& item, const ControlRecord& r) { item.blob = writeControlRecord(r); }
  // What creating the item's window takes from its record; unitData points into rec.
  static CreateControlParams createParams(const ControlRecord& rec, std::uint32_t formId, std::uint32_t itemId) {
    CreateControlParams p;
    p.unitData = rec.unitData;
    p.left = rec.left;
    p.top = rec.top;
    p.width = rec.width;
    p.height = rec.height;
    p.formId = formId;
    p.itemId = itemId;
    return p;
  }
  static platform::WindowHandle objectOf(const Item& item);
  // Stores the item's window in its record's object slot (0: none).
  static void setObjectOf(Item& item, platform::WindowHandle window);
  static std::uint32_t typeOf(const Item& item);
  static std::uint32_t stateOf(const Item& item);
  static const ComponentTypeInfo* typeInfoOf(const Item& item);

  // The form-item window a message for `window` belongs to (the window
  // itself or its nearest ancestor that is an item), or 0.
  platform::WindowHandle itemWindowAbove(platform::WindowHandle window) const;

  // Events.
  HandlerResult raise(std::uint32_t formId, std::uint32_t itemId, int event, std::span<const std::uint64_t> args,
                      bool* handled);
  static bool refuses(const HandlerResult& r) { return r.hasValue && static_cast<std::uint32_t>(r.value) == 0; }

  // Window component.
  static void registerWindowType();
  platform::WindowHandle createFormWindow(LoadedForm& form, const Item& windowItem, platform::WindowHandle owner,
                                          bool modalLoad, const std::vector<platform::MenuEntry>& menuBar);
  platform::MessageResult formProcedure(platform::WindowHandle w, std::uint32_t id, platform::MessageParam a,
                                        platform::MessageParam b);
  // Records a control's window as its item's and subclasses it with controlProcedure.
  void adoptControlWindow(platform::WindowHandle w, std::uint32_t formId, std::uint32_t itemId);
  platform::MessageResult controlProcedure(platform::WindowHandle w, std::uint32_t id, platform::MessageParam a,
                                           platform::MessageParam b);
  // Steps of the form window's procedure (window_component.cpp).
  bool activateForm(LoadedForm& form, platform::WindowHandle w);
  void deactivateForm(LoadedForm& form, platform::WindowHandle w);
  void focusForm(LoadedForm& form, platform::WindowHandle w);
  bool raiseMenuCommand(LoadedForm& form, std::uint32_t command);
  void applyFrameStyle(platform::WindowHandle w);
  void applyPosition(platform::WindowHandle w, std::uint32_t position);
  void maximiseToWorkArea(platform::WindowHandle w);
  void paintForm(platform::WindowHandle w, void* cairo);
  void onFormDestroyed(LoadedForm& form, platform::WindowHandle w);
  // Brings a form's live window forward and answers true; a window waiting
  // for destruction is destroyed first (false, unless it was loaded again meanwhile).
  bool reuseLoadedWindow(LoadedForm& form);
  void reenableDisabled(LoadedForm& form);

  // Steps of loading a form (engine.cpp).
  static void startLiveCopy(LoadedForm& form);
  // Destroys what a failed load made and restores the template items.
  static void abandonLoad(LoadedForm& form);
  // Indexes of the live items that are controls, in item order.
  static std::vector<std::size_t> controlIndexes(const LoadedForm& form);
  // The form window and its controls; 0 when one of them cannot be made.
  platform::WindowHandle createWindows(LoadedForm& form, platform::WindowHandle owner, bool modal,
                                       const std::vector<platform::MenuEntry>& menuBar,
                                       const std::vector<std::size_t>& controls);
  bool createControl(LoadedForm& form, std::size_t index, platform::WindowHandle window, int childId);
  static void stackControls(const LoadedForm& form, const std::vector<std::size_t>& controls);
  static void applyPointerShapes(const LoadedForm& form);
  static void announce(const LoadedForm& form, const std::vector<std::size_t>& controls, platform::WindowHandle window,
                       std::uint32_t message);
  static void showVisibleControls(const LoadedForm& form, const std::vector<std::size_t>& controls);
  // Created, Moved and Resized; false once the window is gone.
  bool raiseCreationEvents(LoadedForm& form, platform::WindowHandle window);
  // Shows a visible form as its Position says; false once the window is gone.
  bool showByPosition(LoadedForm& form, platform::WindowHandle window);
  void disableOtherForms(LoadedForm& form);

  // Menu bar and accelerators (menu_bar.cpp).
  void rebuildMenuBar(LoadedForm& form);
  bool translateAccelerator(LoadedForm& form, const platform::Message& m);

  // Focus and keys.
  std::vector<platform::WindowHandle> tabStops(const LoadedForm& form) const;
  void moveFocus(LoadedForm& form, bool backwards);
  bool clickDefaultButton(LoadedForm& form, platform::WindowHandle focused);
  void focusFirst(LoadedForm& form);

  // Steps of pre-translation (pretranslate.cpp).
  bool continueDrag(const platform::Message& m);
  bool startDrag(LoadedForm& form, const platform::Message& m);
  bool takeFormKey(LoadedForm& form, const detail::FormWindowData* data, const platform::Message& m);
  bool raiseCommonEvent(std::uint32_t formId, std::uint32_t itemId, platform::Message& m);

  // Properties.
  // Both take the item by id: a control's code and the messages pumped may
  // rebuild the form's item list, so no reference to an item is held across them.
  void rebuildControl(LoadedForm& form, std::uint32_t itemId);
  void setOwnProperty(LoadedForm& form, std::uint32_t itemId, int own, std::int16_t typeCode, int sub,
                      std::uint32_t low, std::uint32_t high);
};

}  // namespace qelto::forms
