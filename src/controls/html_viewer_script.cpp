#include "controls/html_viewer_script.h"

#include <glib.h>

namespace qelto::controls {

namespace {

// A token nobody outside this process knows: 128 random bits.
const std::string& token() {
  static const std::string t = [] {
    std::string s = "qelto-browser-";
    for (int i = 0; i < 4; ++i) {
      char buf[9];
      g_snprintf(buf, sizeof buf, "%08x", g_random_int());
      s += buf;
    }
    return s;
  }();
  return t;
}

// Everything the script uses is taken when the document starts, in its own
// world, before any page script runs. The policy's createScript is called
// by the engine for the code of a `javascript:` address with the sink
// "Location href"; a page calling the policy object's createScript shows the
// native createScript frame below ours in the stack.
constexpr std::string_view kSource = R"JS((function () {
  'use strict';
  var tt = window.trustedTypes;
  if (!tt || typeof tt.createPolicy !== 'function') return;
  var ask = window.prompt;
  var apply = Reflect.apply;
  var replace = String.prototype.replace;
  var split = String.prototype.split;
  var indexOf = Array.prototype.indexOf;
  var ErrorType = Error;
  var StringType = String;
  var token = '@TOKEN@';
  function calledByPage() {
    var lines = apply(split, StringType(new ErrorType().stack || ''), ['\n']);
    return apply(indexOf, lines, ['createScript@[native code]']) >= 0;
  }
  function pass(s) { return s; }
  try {
    tt.createPolicy('default', {
      createHTML: pass,
      createScriptURL: pass,
      createScript: function (s, type, sink) {
        if (sink !== 'Location href') return s;
        if (calledByPage()) return null;
        var answer = apply(ask, window, [token, StringType(s)]);
        if (answer !== '1') return null;
        return apply(replace, StringType(s), [/%/g, '%25']);
      }
    });
  } catch (e) {
  }
})();
)JS";

}  // namespace

std::string_view browserScriptWorld() { return "qelto-browser"; }

const std::string& browserScriptSource() {
  static const std::string source = [] {
    std::string s(kSource);
    s.replace(s.find("@TOKEN@"), 7, token());
    return s;
  }();
  return source;
}

std::optional<std::string> browserAddressQuestion(std::string_view message, std::string_view defaultText) {
  if (message != token()) return std::nullopt;
  return std::string(defaultText);
}

}  // namespace qelto::controls
