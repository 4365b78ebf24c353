/*
 * Records a page's change before emitting Modified(), so that a slot asking IsModified() already
 * gets true.
 */
#include "shell/dialogs/system_page.h"

void CSystemPage::MarkModified() {
    m_modified = true;
    emit Modified();
}
