/*
 * Carries out the source's side of an X direct save over Qt's own xcb connection. Offer puts the
 * file name in a property of the window that owns the drag and remembers that window; TargetUri
 * reads the same property back, and Withdraw deletes it and forgets the window. Offer must come
 * first, while the drag runs: until it has found a window, the other two do nothing.
 */
#include "platform/qt/xdnd_direct_save.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Large enough for any path a target names; a longer property is not one of ours.
constexpr std::uint32_t kMaxUriLongs = 64 * 1024;

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter; a
// failed request gives an empty pointer.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 0 (only_if_exists) has the server create an unknown atom, so NONE comes back only when the
// request fails.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                               &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

bool CXdndDirectSave::Available() {
    return Connection() != nullptr;
}

bool CXdndDirectSave::Offer(const std::string& fileName) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr)
        return false;
    const xcb_atom_t selection = Atom(connection, "XdndSelection");
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                      nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return false;
    m_window = owner->owner;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m_window, Atom(connection, kTarget),
                        Atom(connection, "text/plain"), 8,
                        static_cast<std::uint32_t>(fileName.size()), fileName.data());
    // xcb buffers its requests; without the flush the name might not have reached the server when
    // the target looks for it.
    xcb_flush(connection);
    return true;
}

std::optional<std::string> CXdndDirectSave::TargetUri() const {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || m_window == 0)
        return std::nullopt;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, m_window, Atom(connection, kTarget),
                         XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxUriLongs);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr),
                                                &std::free);
    // The read is capped at 64 * 1024 four-byte units, 256 KiB; bytes left beyond that refuse the
    // value whole rather than cut it. A missing property has format 0 and ends here too.
    if (!reply || reply->format != 8 || reply->bytes_after != 0)
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    std::string uri(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // Some targets write the terminating NUL too.
    while (!uri.empty() && uri.back() == '\0')
        uri.pop_back();
    return uri;
}

void CXdndDirectSave::Withdraw() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || m_window == 0)
        return;
    xcb_delete_property(connection, m_window, Atom(connection, kTarget));
    xcb_flush(connection);
    m_window = 0;
}
