#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/ftp_time.h"

class CFTP_Directory;

// The kind of a node, as the server file stores it in front of each child.
enum NodeType : std::uint32_t {
    NODE_FOLDER = 1,
    NODE_FOLDER_LINK = 2,
    NODE_FILE_LINK = 3,
    NODE_FILE = 4,
    NODE_SERVER = 5,
};

class CFTP_Node;

// Hears of every node of any site map just before it goes, so that lists pointing into a site
// map can drop it. The node is in its last destructor: only its address and parent may be used.
class INodeDeletionListener {
public:
    virtual ~INodeDeletionListener() = default;
    virtual void NodeDeleted(CFTP_Node* node) = 0;
};

// A node of the site map: the server, a folder, a file or a link. Every node has a date
// (kUnknownTime until known), a description, a name unique among its siblings of the same
// kind, and the folder that owns it (none for the server).
//
// The site map lives on the user-interface thread only.
class CFTP_Node {
public:
    CFTP_Node(CFTP_Directory* parent, std::string name)
        : m_name(std::move(name)), m_parent(parent) {}
    virtual ~CFTP_Node();
    CFTP_Node(const CFTP_Node&) = delete;
    CFTP_Node& operator=(const CFTP_Node&) = delete;

    virtual void SetDate(CTime date) { m_date = date; }
    virtual NodeType GetType() const = 0;

    CTime GetDate() const { return m_date; }
    const std::string& GetDescription() const;
    void SetDescription(std::string description);

    // The name as the user sees it: "/" for the server.
    void GetName(std::string& name) const;
    // The key under which the parent holds this node ("_SERVER_" for the server).
    const std::string& Name() const { return m_name; }
    CFTP_Directory* GetParent() const { return m_parent; }

    bool IsFolder() const {
        return GetType() == NODE_FOLDER || GetType() == NODE_FOLDER_LINK ||
               GetType() == NODE_SERVER;
    }

    // The one listener told about deleted nodes (the document), or null.
    static void SetDeletionListener(INodeDeletionListener* listener) {
        s_deletionListener = listener;
    }

    // Gives the node a new name, moving it within its parent's table. A sibling of the same
    // kind that already had the new name is deleted, as the server's rename replaced it.
    void Rename(const std::string& newName);

protected:
    // Texts few nodes have, kept apart so that a node without them stays small: a mirror's
    // site map holds millions of nodes and almost none has a description or a local copy.
    struct Extras {
        std::string description;
        std::string localPath;
    };
    static const std::string& EmptyText();
    // The extras, made on first need.
    Extras& MakeExtras();

    CTime m_date = kUnknownTime;
    // Set while a refresh carries this node over from the folder's previous listing.
    bool m_revived = false;
    std::unique_ptr<Extras> m_extras;
    std::string m_name;
    CFTP_Directory* m_parent;

    friend class CFTP_Directory;

private:
    static INodeDeletionListener* s_deletionListener;
};
