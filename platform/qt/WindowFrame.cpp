#include "platform/qt/WindowFrame.h"

#include <unistd.h>
#include <xcb/xcb.h>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The Motif window manager hints, as window managers read them.
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFuncResize = 1u << 1;
constexpr std::uint32_t kFuncMove = 1u << 2;
constexpr std::uint32_t kFuncClose = 1u << 5;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorResizeHandle = 1u << 2;
constexpr std::uint32_t kDecorTitle = 1u << 3;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The atom of that name, asked of the server once per connection: the
// waiting window's hints are set again before every showing.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static xcb_connection_t* known = nullptr;
  static std::map<std::string, xcb_atom_t, std::less<>> atoms;
  if (c != known) {
    atoms.clear();
    known = c;
  }
  if (const auto found = atoms.find(std::string_view(name)); found != atoms.end())
    return found->second;
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  if (atom != XCB_ATOM_NONE) atoms.emplace(name, atom);
  return atom;
}

// The 32-bit items of a window's property, empty where it has none.
std::vector<std::uint32_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type) {
  std::vector<std::uint32_t> items;
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr)) {
    if (reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
  }
  return items;
}

}  // namespace

void RequestDialogFrame(QWidget* window, bool closeButton, bool sizeable) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_atom_t hints = Atom(c, "_MOTIF_WM_HINTS");
  // flags, functions, decorations, input mode, status
  const std::uint32_t value[5] = {
      kHintsFunctions | kHintsDecorations,
      kFuncMove | (closeButton ? kFuncClose : 0u) | (sizeable ? kFuncResize : 0u),
      kDecorBorder | kDecorTitle | (sizeable ? kDecorResizeHandle : 0u), 0, 0};
  const xcb_window_t id = xcb_window_t(window->winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, hints, hints, 32, 5, value);
  // Some window managers (openbox) keep every title-bar button against the
  // Motif hints, but give a toolbar no minimise or maximise button. Qt has
  // set the type when it made the window and leaves it alone until then.
  const xcb_atom_t toolbar = Atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                      32, 1, &toolbar);
  xcb_flush(c);
}

void RequestSkipTaskbar(QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_window_t id = xcb_window_t(window->winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  // Qt adds its own states to what the property holds when it maps the window.
  std::vector<xcb_atom_t> atoms = Property(c, id, state, XCB_ATOM_ATOM);
  if (std::find(atoms.begin(), atoms.end(), skip) != atoms.end()) return;
  atoms.push_back(skip);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      std::uint32_t(atoms.size()), atoms.data());
  xcb_flush(c);
}

void RequestIconName(QWidget* window, const QString& name) {
  window->setWindowIconText(name);  // _NET_WM_ICON_NAME, through Qt
  xcb_connection_t* c = Connection();
  const QByteArray latin1 = name.toLatin1();
  // The old property holds Latin-1 alone.
  if (!c || QString::fromLatin1(latin1) != name) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                      XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8, std::uint32_t(latin1.size()),
                      latin1.constData());
  xcb_flush(c);
}

namespace {

// The root window of the window's screen, where the window manager tells
// what it supports; none without X.
std::optional<xcb_window_t> Root(xcb_connection_t* c, xcb_window_t id) {
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  if (!geometry) return std::nullopt;
  const xcb_window_t root = geometry->root;
  std::free(geometry);
  return root;
}

bool TellsFrames(xcb_connection_t* c, xcb_window_t root) {
  const std::vector<std::uint32_t> supported =
      Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  return std::find(supported.begin(), supported.end(), Atom(c, "_NET_REQUEST_FRAME_EXTENTS")) !=
         supported.end();
}

}  // namespace

bool WindowManagerTellsFrames(QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const std::optional<xcb_window_t> root = Root(c, xcb_window_t(window->winId()));
  return root && TellsFrames(c, *root);
}

QMargins RequestFrameExtents(QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c) return {};
  const xcb_window_t id = xcb_window_t(window->winId());
  const std::optional<xcb_window_t> found = Root(c, id);
  if (!found || !TellsFrames(c, *found)) return {};
  const xcb_window_t root = *found;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  // The answer is the _NET_FRAME_EXTENTS property on the window: left, right,
  // top, bottom.
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  constexpr int kWaitMs = 50;
  for (int waited = 0; waited < kWaitMs; ++waited) {
    const std::vector<std::uint32_t> e = Property(c, id, extents, XCB_ATOM_CARDINAL);
    if (e.size() == 4) {
      // In the window's own pixels, rounded up: at a scale factor a frame is
      // never taken for narrower than it is.
      const qreal ratio = window->devicePixelRatioF();
      const auto scaled = [ratio](std::uint32_t side) { return int(std::ceil(side / ratio)); };
      return QMargins(scaled(e[0]), scaled(e[2]), scaled(e[1]), scaled(e[3]));
    }
    usleep(1000);
  }
  return {};
}
