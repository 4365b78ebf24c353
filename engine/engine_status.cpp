/*
 * Keeps the engine's status, encryption flag and transfer progress under two locks and passes
 * changes on to an optional listener. Setters store under the lock, release it, then notify, so a
 * listener may call the getters from its callback without deadlock.
 */
#include "engine/engine_status.h"

std::int32_t CEngineStatus::GetCommsStatus() const {
    std::lock_guard lock(m_statusLock);
    return m_status;
}

bool CEngineStatus::IsCommsIdle() const {
    // One copy serves both comparisons, so a change in between cannot split the answer.
    const std::int32_t status = GetCommsStatus();
    return status == COMMS_OFFLINE || status == COMMS_IDLE;
}

void CEngineStatus::SetCommsStatus(std::int32_t status) {
    {
        std::lock_guard lock(m_statusLock);
        m_status = status;
    }
    // COMMS_ENDED is stored but not announced; other values are announced even when unchanged.
    if (status != COMMS_ENDED && m_listener)
        m_listener->StatusChanged(status);
}

bool CEngineStatus::IsEncrypted() const {
    std::lock_guard lock(m_statusLock);
    return m_encrypted;
}

void CEngineStatus::SetEncrypted(bool encrypted) {
    {
        std::lock_guard lock(m_statusLock);
        // An unchanged value returns before the notification, so the listener hears only real
        // switches.
        if (m_encrypted == encrypted)
            return;
        m_encrypted = encrypted;
    }
    if (m_listener)
        m_listener->EncryptionChanged(encrypted);
}

void CEngineStatus::SetProgress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) {
    {
        std::lock_guard lock(m_progressLock);
        m_progress = TransferProgress{done, total, seconds};
    }
    if (m_listener)
        m_listener->ProgressChanged();
}

TransferProgress CEngineStatus::GetProgress() const {
    std::lock_guard lock(m_progressLock);
    return m_progress;
}

void CEngineStatus::StartTransferDisplay(const TransferDisplay& transfer) {
    if (m_listener)
        m_listener->StartTransferDisplay(transfer);
}

void CEngineStatus::EndTransferDisplay() {
    if (m_listener)
        m_listener->EndTransferDisplay();
}
