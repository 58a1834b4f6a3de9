/*
 * Shows each push button as a native GTK button that is hosted inside the control's own window,
 * while that window keeps the focus and receives the keys. The focus and Space messages are shown
 * on the GTK button as state flags. Space and Enter end in gtk_button_clicked, and the "clicked"
 * signal raises event 0 through onClicked, just as a mouse click does. Properties stay in
 * UnitData, and each apply method pushes one of them onto the label or the style context. The
 * default-button look is a CSS class, and its provider is installed for the screen by the first
 * create.
 */
#include "controls/push_button.h"

#include <gtk/gtk.h>

#include "controls/control_support.h"
#include "forms/component_types.h"
#include "pictures/picture.h"
#include "pictures/rendering.h"
#include "platform/font.h"
#include "platform/foreign_widget_host.h"
#include "platform/gbk.h"
#include "platform/keycodes.h"

namespace qelto::controls {

namespace {

namespace pw = qelto::platform;
namespace button = forms::button;

// Added to or removed from the button's style context by applyDefaultLook; pushButtonLooksDefault
// tests for the same name.
constexpr const char* kDefaultStyleClass = "qelto-default";

// The default-button look: a dark frame inside the button's own border.
void installDefaultLook() {
  // The provider is added once to the default screen and styles every button that carries the
  // class.
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css, "button.qelto-default { border-color: #1e1e1e; box-shadow: inset 0 0 0 1px #1e1e1e; }", -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

struct PushButton {
  pw::WindowHandle window = 0;
  std::uint32_t formId = 0, itemId = 0;
  forms::UnitData props;
  GtkWidget* button = nullptr;  // owned by the host once hosted
  GtkWidget* label = nullptr;   // the caption, when there is no picture
  // Set by a Space press while enabled; key-up clicks only when it is set, so a release without a
  // matching press does nothing.
  bool spaceDown = false;

  std::uint32_t word(int own) const { return props.word(own); }

  void applyDefaultLook() {
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    if (word(button::kIsDefault))
      gtk_style_context_add_class(style, kDefaultStyleClass);
    else
      gtk_style_context_remove_class(style, kDefaultStyleClass);
  }
  void applyCaption() {
    // The label gets the caption converted from GBK to UTF-8, and the window text keeps the raw
    // bytes, for picture buttons too.
    if (label) gtk_label_set_text(GTK_LABEL(label), gbk::toUtf8(props.text(button::kCaption)).c_str());
    pw::setWindowText(window, props.text(button::kCaption));
  }
  void applyAlignment() {
    if (!label) return;
    static constexpr float kPlace[] = {0.0f, 0.5f, 1.0f};
    static constexpr GtkJustification kJustify[] = {GTK_JUSTIFY_LEFT, GTK_JUSTIFY_CENTER, GTK_JUSTIFY_RIGHT};
    // The clamped choice indexes the three-entry tables, e.g. 1 gives a 0.5 alignment and centred
    // justification.
    std::uint32_t h = clampChoice(word(button::kHorizontalAlign), 2), v = clampChoice(word(button::kVerticalAlign), 2);
    gtk_label_set_xalign(GTK_LABEL(label), kPlace[h]);
    gtk_label_set_yalign(GTK_LABEL(label), kPlace[v]);
    gtk_label_set_justify(GTK_LABEL(label), kJustify[h]);
  }
  void applyFont() {
    if (!label) return;
    auto bytes = props.text(button::kFont);
    // Only a record of exactly FontRecord::kSize bytes is used; any other length, such as an empty
    // one, gives the default GUI font.
    pw::Font font = bytes.size() == pw::FontRecord::kSize ? pw::Font::fromBytes(bytes) : pw::Font::defaultGui();
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_desc_new(font.description()));
    // Underline and strike-out are added as separate attributes after the font description.
    if (font.underline()) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.strikeOut()) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    gtk_label_set_attributes(GTK_LABEL(label), attrs);
    pango_attr_list_unref(attrs);
  }
  // A picture that renders shows instead of the caption (bitmap or icon button).
  GtkWidget* pictureImage() const {
    auto bytes = props.bytes(button::kPicture);
    if (bytes.empty()) return nullptr;
    // Areas the picture leaves uncovered take the system button-face colour.
    pw::Bitmap bitmap =
        pictures::PictureBytesToBitmap(bytes.data(), bytes.size(), pw::systemColour(pw::SystemColour::ButtonFace));
    if (!bitmap) return nullptr;
    return gtk_image_new_from_surface(bitmap.surface());
  }
};

void onClicked(GtkButton*, gpointer data) {
  // The window handle travels as an integer in the signal data, and the control is looked up
  // again, so a click after the control is gone raises nothing.
  auto window = static_cast<pw::WindowHandle>(GPOINTER_TO_INT(data));
  if (PushButton* b = controlOf<PushButton>(window)) raiseControlEvent(b->formId, b->itemId, 0);
}

// A press takes the focus to the control, as a click on a push button does.
gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto window = static_cast<pw::WindowHandle>(GPOINTER_TO_INT(data));
  // Only the left button moves the focus; returning FALSE lets GTK go on with the press, so the
  // button still clicks.
  if (event->button == 1 && pw::isWindow(window) && pw::focusWindow() != window) pw::setFocus(window);
  return FALSE;
}

// The GTK button never takes the focus, so the focused look is set by hand from the control
// window's focus messages.
void showFocus(PushButton& b, bool focused) {
  if (focused)
    gtk_widget_set_state_flags(b.button, GTK_STATE_FLAG_FOCUSED, FALSE);
  else
    gtk_widget_unset_state_flags(b.button, GTK_STATE_FLAG_FOCUSED);
}

void showPressed(PushButton& b, bool pressed) {
  b.spaceDown = pressed;
  if (pressed)
    gtk_widget_set_state_flags(b.button, GTK_STATE_FLAG_ACTIVE, FALSE);
  else
    gtk_widget_unset_state_flags(b.button, GTK_STATE_FLAG_ACTIVE);
}

pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam c) {
  PushButton* b = controlOf<PushButton>(w);
  if (!b) return pw::defaultProcedure(w, id, a, c);
  switch (id) {
    case pw::msg::kSetFocus:
      showFocus(*b, true);
      return 0;
    case pw::msg::kKillFocus:
      showFocus(*b, false);
      // Losing the focus with Space held pops the button without a click, because key-up then
      // finds spaceDown cleared.
      if (b->spaceDown) showPressed(*b, false);
      return 0;
    case pw::msg::kKeyDown:
      if (a == pw::vk::kSpace && pw::isEnabled(w)) showPressed(*b, true);
      // Enter reaches the button only when the form did not take it for a default button.
      if (a == pw::vk::kEnter && pw::isEnabled(w)) gtk_button_clicked(GTK_BUTTON(b->button));
      return 0;
    case pw::msg::kKeyUp:
      if (a == pw::vk::kSpace && b->spaceDown) {
        showPressed(*b, false);
        // Disabled while Space was held: the button pops out, but no click follows.
        if (pw::isEnabled(w)) gtk_button_clicked(GTK_BUTTON(b->button));
      }
      return 0;
    case pw::msg::kFinalDestroy:
      endControl(w, b);
      return 0;
    default:
      return pw::defaultProcedure(w, id, a, c);
  }
}

// The window is made first and the GTK widget second; if hosting fails, both are destroyed and 0
// is returned.
forms::ControlWindow create(const forms::CreateControlParams& p) {
  auto props = readProperties(forms::kButtonType, p.unitData);
  if (!props) return 0;
  installDefaultLook();
  auto* b = new PushButton;
  b->formId = p.formId;
  b->itemId = p.itemId;
  b->props = std::move(*props);
  // IsDefault is stored as 0 or 1 from the start.
  b->props.setWord(button::kIsDefault, b->word(button::kIsDefault) != 0);
  ensureClass(kPushButtonClass, procedure);
  b->window =
      createControlWindow(kPushButtonClass, p, reinterpret_cast<std::intptr_t>(b), b->props.text(button::kCaption));
  if (!b->window) {
    delete b;
    return 0;
  }

  b->button = gtk_button_new();
  // The focus stays with the control's window, so Tab and keys go through the form engine.
  gtk_widget_set_can_focus(b->button, FALSE);
  gtk_widget_set_focus_on_click(b->button, FALSE);
  if (GtkWidget* image = b->pictureImage()) {
    gtk_container_add(GTK_CONTAINER(b->button), image);
  } else {
    // A picture that does not render is dropped: a text button.
    b->props.setBytes(button::kPicture, {});
    b->label = gtk_label_new(nullptr);
    // Wrapping and expanding make the label fill the button, so the alignment applies across its
    // whole area.
    gtk_label_set_line_wrap(GTK_LABEL(b->label), TRUE);
    gtk_widget_set_hexpand(b->label, TRUE);
    gtk_widget_set_vexpand(b->label, TRUE);
    gtk_container_add(GTK_CONTAINER(b->button), b->label);
  }
  gtk_widget_show_all(b->button);
  b->applyCaption();
  b->applyAlignment();
  b->applyFont();
  b->applyDefaultLook();
  // Signals carry the window handle, not the structure, so the handlers go through controlOf.
  g_signal_connect(b->button, "clicked", G_CALLBACK(onClicked), GINT_TO_POINTER(b->window));
  g_signal_connect(b->button, "button-press-event", G_CALLBACK(onPress), GINT_TO_POINTER(b->window));
  if (!pw::hostForeignWidget(b->window, b->button)) {
    gtk_widget_destroy(b->button);
    pw::destroyWindow(b->window);
    return 0;
  }
  return b->window;
}

int setProperty(forms::ControlWindow w, int own, const forms::PropertyValue& value, int* out) {
  if (out) *out = 0;
  PushButton* b = controlOf<PushButton>(w);
  // Numbers beyond kFont are ignored; inside the range, any number without its own case is stored
  // as bytes and the font is applied again.
  if (!b || own < 0 || own > button::kFont) return 0;
  switch (own) {
    case button::kPicture:
      // Shown once the engine has made the button again.
      b->props.setBytes(own, value.bytes());
      // The only property answering 1; the text is set as well, and the property is saved but not
      // shown.
      return 1;
    case button::kIsDefault:
      // Read as signed, so a negative value such as 0xFFFFFFFF (-1) counts as not default.
      b->props.setWord(own, static_cast<std::int32_t>(value.word) > 0 ? 1 : 0);
      b->applyDefaultLook();
      return 0;
    case button::kCaption:
      b->props.setBytes(own, value.bytes());
      b->applyCaption();
      return 0;
    case button::kHorizontalAlign:
    case button::kVerticalAlign:
      b->props.setWord(own, clampChoice(value.word, 2));
      b->applyAlignment();
      return 0;
    default:
      b->props.setBytes(own, value.bytes());
      b->applyFont();
      return 0;
  }
}

bool getProperty(forms::ControlWindow w, int own, forms::PropertyValue* out) {
  PushButton* b = controlOf<PushButton>(w);
  if (!b || !out || own < 0 || own > button::kFont) return false;
  *out = propertyOf(b->props, own);
  return true;
}

forms::Bytes getAll(forms::ControlWindow w) {
  PushButton* b = controlOf<PushButton>(w);
  return b ? forms::writeUnitData(b->props) : forms::Bytes{};
}

bool isDefault(forms::ControlWindow w) {
  PushButton* b = controlOf<PushButton>(w);
  return b && b->word(button::kIsDefault) != 0;
}

}  // namespace

ControlOperation pushButtonInterface(std::int32_t operation) {
  // The default-button query is answered here; every other operation goes through the common
  // table.
  if (operation == forms::op::kIsDefaultButton) return forms::asOperation<forms::IsDefaultButtonOp>(isDefault);
  return forms::ControlOperations{create, setProperty, getAll, getProperty}(operation);
}

// The class is checked before controlOf, so another control's window gives false.
bool pushButtonLooksDefault(pw::WindowHandle window) {
  PushButton* b = pw::className(window) == kPushButtonClass ? controlOf<PushButton>(window) : nullptr;
  return b && gtk_style_context_has_class(gtk_widget_get_style_context(b->button), kDefaultStyleClass);
}

}  // namespace qelto::controls
