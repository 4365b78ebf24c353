/*
 * Lets a link stand in for the file its target names: each getter and setter passes a small
 * callback to Forward, which resolves the target and runs it there. Getters set their fallback
 * result first, so it stands when nothing is found, and setters then do nothing.
 */
#include "sitemap/ftp_file_link.h"

#include "sitemap/ftp_directory.h"
#include "sitemap/link_guard.h"

namespace {

const std::string kNoText;

} // namespace

CFTP_FileBase* CFTP_FileLink::ResolveTarget() const {
    if (m_parent == nullptr || m_target.empty())
        return nullptr;
    CLinkGuard guard;
    if (!guard.Allowed())
        return nullptr;
    // The lookup starts at the link's folder, so a relative target works as stored and one
    // beginning with "/" starts at the root.
    CFTP_FileBase* target = m_parent->FindFileByPath(m_target);
    return target == this ? nullptr : target;
}

// Forwarding runs under a guard as well: two file links naming each other would otherwise
// forward back and forth for ever. `call` runs on the target file, if there is one.
template <class Call> bool CFTP_FileLink::Forward(Call&& call) const {
    CLinkGuard guard;
    CFTP_FileBase* target = guard.Allowed() ? ResolveTarget() : nullptr;
    if (target == nullptr)
        return false;
    call(*target);
    return true;
}

const std::string& CFTP_FileLink::GetLocalPath() const {
    // The reference returned is either the target file's own string or this constant, never a
    // local, so it outlives the call.
    const std::string* path = &kNoText;
    Forward([&](CFTP_FileBase& file) { path = &file.GetLocalPath(); });
    return *path;
}

void CFTP_FileLink::SetLocalPath(const std::string& path) {
    Forward([&](CFTP_FileBase& file) { file.SetLocalPath(path); });
}

CTime CFTP_FileLink::GetLocalTime() const {
    CTime time = 0;
    Forward([&](CFTP_FileBase& file) { time = file.GetLocalTime(); });
    return time;
}

void CFTP_FileLink::SetLocalTime(CTime time) {
    Forward([&](CFTP_FileBase& file) { file.SetLocalTime(time); });
}

std::int64_t CFTP_FileLink::GetSize() const {
    std::int64_t size = 0;
    Forward([&](CFTP_FileBase& file) { size = file.GetSize(); });
    return size;
}

void CFTP_FileLink::SetSize(std::int64_t size) {
    Forward([&](CFTP_FileBase& file) { file.SetSize(size); });
}

void CFTP_FileLink::GetTypeName(const IFileTypeRegistry& types, std::string& name) const {
    // Emptied first, so a missing target does not leave the caller's old text.
    name.clear();
    Forward([&](CFTP_FileBase& file) { file.GetTypeName(types, name); });
}
