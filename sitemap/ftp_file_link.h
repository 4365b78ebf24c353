#pragma once

#include "sitemap/ftp_file_base.h"

// A symbolic link to a file. Its target is kept as the listing gave it: relative to the
// link's folder, or absolute when it begins with "/".
class CFTP_FileLink : public CFTP_FileBase {
public:
    using CFTP_FileBase::CFTP_FileBase;

    NodeType GetType() const override { return NODE_FILE_LINK; }
    const std::string& GetLocalPath() const override;
    void SetLocalPath(const std::string& path) override;
    CTime GetLocalTime() const override;
    void SetLocalTime(CTime time) override;
    std::int64_t GetSize() const override;
    void SetSize(std::int64_t size) override;
    void GetTypeName(const IFileTypeRegistry& types, std::string& name) const override;

    const std::string& GetTarget() const { return m_target; }
    void SetTarget(std::string target) { m_target = std::move(target); }
    // The file the target names, or null.
    CFTP_FileBase* ResolveTarget() const;

private:
    template <class Call> bool Forward(Call&& call) const;

    std::string m_target;
};
