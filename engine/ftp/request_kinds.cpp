/*
 * Turns a request's kind into the operation that serves it, by way of one constant table.
 * FindRequestKind gives the entry, whose remoteNames tell which items hold remote names and whose
 * make builds the operation from the context and the request. The makers are lambdas without
 * captures, as a plain function pointer requires, so whatever an operation needs must come through
 * those two arguments. Operations keep a reference to the host, which therefore has to outlive
 * them.
 */
#include "engine/ftp/request_kinds.h"

#include <algorithm>
#include <iterator>

#include "engine/ftp/modification_time_operation.h"
#include "engine/ftp/refresh_operation.h"
#include "engine/ftp/retrieve_operation.h"
#include "engine/ftp/send_operation.h"
#include "engine/ftp/simple_command_operation.h"

namespace {

// Points into the request itself, or is null when it carries no transfer. A retrieve holds on to
// this pointer and reads it for each piece it posts, so the request must outlive the operation.
TransferRecord* RecordOf(CommMessage& request) {
    return request.transfer ? &*request.transfer : nullptr;
}

std::unique_ptr<COperation> Commands(const OperationContext& context,
                                     std::vector<CommandAndRefusal> commands) {
    // Only the host is passed on: these commands are given neither the connection state nor the
    // data settings.
    return std::make_unique<CSimpleCommandOperation>(context.host, std::move(commands));
}

// A send's and a retrieve's ItemArg3 is a local path.
const FtpRequestKind kKinds[] = {
    {MsgRefreshFolder,
     {ItemArg1},
     [](const OperationContext& c, CommMessage& r) -> std::unique_ptr<COperation> {
         return std::make_unique<CRefreshOperation>(c.host, c.connection, c.data,
                                                    r.GetText(ItemArg1));
     }},
    {MsgRetrieve,
     {ItemArg2},
     [](const OperationContext& c, CommMessage& r) -> std::unique_ptr<COperation> {
         return std::make_unique<CRetrieveOperation>(c.host, c.connection, c.data, RecordOf(r),
                                                     r.GetText(ItemArg2), r.GetText(ItemArg3));
     }},
    {MsgSend,
     {ItemArg2},
     [](const OperationContext& c, CommMessage& r) -> std::unique_ptr<COperation> {
         return std::make_unique<CSendOperation>(c.host, c.connection, c.data, RecordOf(r),
                                                 r.GetText(ItemArg2), r.GetText(ItemArg3));
     }},
    {MsgDeleteFile,
     {ItemArg2},
     [](const OperationContext& c, CommMessage& r) {
         return Commands(c, DeleteFileCommands(r.GetText(ItemArg2)));
     }},
    {MsgRename,
     {ItemArg2, ItemArg3},
     [](const OperationContext& c, CommMessage& r) {
         // Both paths are remote here, so ItemArg3 is listed among the names too, unlike in a
         // retrieve or a send.
         return Commands(c, RenameCommands(r.GetText(ItemArg2), r.GetText(ItemArg3)));
     }},
    {MsgNewFolder,
     {ItemArg2},
     [](const OperationContext& c, CommMessage& r) {
         return Commands(c, MakeFolderCommands(r.GetText(ItemArg2)));
     }},
    {MsgDeleteFolder,
     {ItemArg2},
     [](const OperationContext& c, CommMessage& r) {
         return Commands(c, RemoveFolderCommands(r.GetText(ItemArg2)));
     }},
    {MsgModificationTime,
     {ItemArg2},
     [](const OperationContext& c, CommMessage& r) -> std::unique_ptr<COperation> {
         return std::make_unique<CModificationTimeOperation>(c.host, r.GetText(ItemArg2));
     }},
};

} // namespace

const FtpRequestKind* FindRequestKind(std::uint8_t kind) {
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [kind](const FtpRequestKind& k) { return k.kind == kind; });
    // The pointer leads into the static table, so it stays valid and is not the caller's to free.
    return found == std::end(kKinds) ? nullptr : &*found;
}
