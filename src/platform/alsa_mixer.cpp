/*
 * Wraps one ALSA mixer control of the default device behind MixerControl's Impl. open finds the
 * control by name on a high-level control handle, registers onElemEvent on its element and hands
 * the handle's poll descriptors to the GLib main loop. onReadable then lets ALSA dispatch pending
 * events, and these reach the change callback with the control's numeric id. close, which open and
 * the destructor also run, removes the watches before closing the handle.
 */
#include "platform/alsa_mixer.h"

#include <alsa/asoundlib.h>
#include <glib-unix.h>
#include <glib.h>

#include <string>
#include <vector>

namespace qelto::platform {

namespace {

// ALSA prints its errors to the standard error stream; a missing device or
// sound server is an answer here, not something to report.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

struct MixerControl::Impl {
  snd_hctl_t* hctl = nullptr;
  snd_hctl_elem_t* elem = nullptr;
  unsigned numid = 0;
  std::vector<guint> watches;
  ChangeCallback onChange;

  static int onElemEvent(snd_hctl_elem_t* elem, unsigned int mask) {
    // Removal events and any event without a value change are ignored.
    if (mask == SND_CTL_EVENT_MASK_REMOVE || !(mask & SND_CTL_EVENT_MASK_VALUE)) return 0;
    auto* self = static_cast<Impl*>(snd_hctl_elem_get_callback_private(elem));
    if (self && self->onChange) self->onChange(self->numid);
    return 0;
  }

  static gboolean onReadable(gint, GIOCondition condition, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (condition & (G_IO_ERR | G_IO_HUP | G_IO_NVAL)) {
      // The device went away (the sound server ended): stop watching it.
      self->removeWatches();
      return G_SOURCE_REMOVE;
    }
    snd_hctl_handle_events(self->hctl);
    return G_SOURCE_CONTINUE;
  }

  void removeWatches() {
    for (guint w : watches) g_source_remove(w);
    watches.clear();
  }

  void close() {
    removeWatches();
    if (hctl) snd_hctl_close(hctl);
    hctl = nullptr;
    elem = nullptr;
    numid = 0;
  }
};

MixerControl::MixerControl() : impl_(std::make_unique<Impl>()) {}
// The watches hold a pointer to the Impl, so they must be removed before the Impl is destroyed.
MixerControl::~MixerControl() { impl_->close(); }

bool MixerControl::open(std::string_view name, ChangeCallback onChange) {
  Impl& d = *impl_;
  d.close();
  // The static initialiser installs the handler once per process, on the first open.
  static const bool quiet = (snd_lib_error_set_handler(&quietAlsaErrors), true);
  (void)quiet;
  std::string device(kMixerDevice), control(name);
  if (snd_hctl_open(&d.hctl, device.c_str(), SND_CTL_NONBLOCK) < 0) {
    d.hctl = nullptr;
    return false;
  }
  snd_ctl_elem_id_t* id = nullptr;
  snd_ctl_elem_id_alloca(&id);
  snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
  snd_ctl_elem_id_set_name(id, control.c_str());
  // snd_hctl_load must fill the element list before find can see the named control. Any failure
  // closes the handle again.
  if (snd_hctl_load(d.hctl) < 0 || !(d.elem = snd_hctl_find_elem(d.hctl, id))) {
    d.close();
    return false;
  }
  // The lookup id carries only the interface and the name; reading it back from the element fills
  // in the numeric id reported to the callback.
  snd_hctl_elem_get_id(d.elem, id);
  d.numid = snd_ctl_elem_id_get_numid(id);
  d.onChange = std::move(onChange);
  snd_hctl_elem_set_callback(d.elem, &Impl::onElemEvent);
  // The class cannot be copied, so impl_ stays at one address for the object's life and &d remains
  // valid as the callback data.
  snd_hctl_elem_set_callback_private(d.elem, &d);
  // Change events come through the device's descriptors, watched by the main loop.
  snd_ctl_subscribe_events(snd_hctl_ctl(d.hctl), 1);
  int count = snd_hctl_poll_descriptors_count(d.hctl);
  // A negative count (an error) yields no descriptors and no watches. The second call returns how
  // many descriptors it filled.
  std::vector<pollfd> fds(static_cast<std::size_t>(count > 0 ? count : 0));
  if (!fds.empty()) count = snd_hctl_poll_descriptors(d.hctl, fds.data(), static_cast<unsigned>(fds.size()));
  for (int i = 0; i < count; ++i)
    d.watches.push_back(g_unix_fd_add(fds[static_cast<std::size_t>(i)].fd,
                                      static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP), &Impl::onReadable, &d));
  return true;
}

void MixerControl::close() { impl_->close(); }
bool MixerControl::isOpen() const { return impl_->elem != nullptr; }
unsigned MixerControl::id() const { return impl_->numid; }

bool MixerControl::setSwitch(bool on) {
  Impl& d = *impl_;
  if (!d.elem) return false;
  snd_ctl_elem_info_t* info = nullptr;
  snd_ctl_elem_info_alloca(&info);
  if (snd_hctl_elem_info(d.elem, info) < 0 || snd_ctl_elem_info_get_type(info) != SND_CTL_ELEM_TYPE_BOOLEAN)
    return false;
  snd_ctl_elem_value_t* value = nullptr;
  snd_ctl_elem_value_alloca(&value);
  // Every channel the control reports receives the same value.
  unsigned channels = snd_ctl_elem_info_get_count(info);
  for (unsigned c = 0; c < channels; ++c) snd_ctl_elem_value_set_boolean(value, c, on ? 1 : 0);
  return snd_hctl_elem_write(d.elem, value) >= 0;
}

std::optional<bool> MixerControl::switchValue() const {
  Impl& d = *impl_;
  if (!d.elem) return std::nullopt;
  snd_ctl_elem_info_t* info = nullptr;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_value_t* value = nullptr;
  snd_ctl_elem_value_alloca(&value);
  if (snd_hctl_elem_info(d.elem, info) < 0 || snd_ctl_elem_info_get_type(info) != SND_CTL_ELEM_TYPE_BOOLEAN ||
      snd_hctl_elem_read(d.elem, value) < 0)
    return std::nullopt;
  bool all = true;
  // A control with zero channels reads as true.
  for (unsigned c = 0; c < snd_ctl_elem_info_get_count(info); ++c) all = all && snd_ctl_elem_value_get_boolean(value, c);
  return all;
}

}  // namespace qelto::platform
