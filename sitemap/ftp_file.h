#pragma once

#include "sitemap/ftp_file_base.h"

// A file on the server, with where and when it was last retrieved.
class CFTP_File : public CFTP_FileBase {
public:
    using CFTP_FileBase::CFTP_FileBase;

    NodeType GetType() const override { return NODE_FILE; }
    const std::string& GetLocalPath() const override {
        return m_extras ? m_extras->localPath : EmptyText();
    }
    void SetLocalPath(const std::string& path) override;
    CTime GetLocalTime() const override { return m_localTime; }
    void SetLocalTime(CTime time) override { m_localTime = time; }
    std::int64_t GetSize() const override { return m_size; }
    void SetSize(std::int64_t size) override { m_size = size; }
    void GetTypeName(const IFileTypeRegistry& types, std::string& name) const override;

private:
    CTime m_localTime = kUnknownTime;
    std::int64_t m_size = 0;
};

// The type name of a file called `fileName`, as the file list shows it.
std::string FileTypeName(const IFileTypeRegistry& types, const std::string& fileName);
