#include "shell/dialogs/message_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "common/name_text.h"
#include "shell/dialogs/dialog_support.h"
#include "sitemap/message_host.h"

namespace {

// A style is split by these two masks: 0x14, for instance, gives button style 4, Yes and No, and
// icon bits 0x10.
constexpr unsigned kButtonMask = 0xF;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kYesNo = 4;

// Sizes from the dialog's template, in template units.
constexpr int kMessageWidth = 140;
constexpr int kMessageHeight = 39;
constexpr int kMaxMessageWidth = 280;
constexpr int kDetailsHeight = 97;

} // namespace

CMessageDialog::CMessageDialog(QWidget* parent, const std::string& text, unsigned style,
                               const std::string& details)
    : QDialog(parent) {
    setWindowTitle(TableText(IDS_MSGDLG_TITLE));

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    SetIcon(style & kIconMask);

    // Messages carry server replies, names and paths: never let them be read as markup, nor
    // their invisible characters turn the text around.
    m_message = new QLabel(QString::fromStdString(TextForDisplay(text)), this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At least the template's width; wider for long lines, up to a limit past which they wrap.
    int widest = 0;
    for (const QString& line : m_message->text().split('\n'))
        widest = std::max(widest, m_message->fontMetrics().horizontalAdvance(line) + 1);
    const int width =
        std::clamp(widest, DialogUnitsX(this, kMessageWidth), DialogUnitsX(this, kMaxMessageWidth));
    m_message->setMinimumSize(width, DialogUnitsY(this, kMessageHeight));

    m_ok = new QPushButton(TableText(IDS_MSGDLG_BUTTON_OK), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(TableText(IDS_MSGDLG_BUTTON_CANCEL), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_detailsButton = new QPushButton(TableText(IDS_MSGDLG_DETAILS_MORE), this);
    m_detailsButton->setObjectName(QStringLiteral("details"));
    m_detailsButton->setAutoDefault(false);
    SetButtons(style & kButtonMask);

    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("detailsText"));
    m_details->setReadOnly(true);
    m_details->setPlainText(QString::fromStdString(TextForDisplay(details)));
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_details->setFixedHeight(DialogUnitsY(this, kDetailsHeight));
    // The box takes the dialog's width; it must not widen the dialog when it unfolds.
    m_details->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_details->hide();
    m_detailsButton->setVisible(!details.empty());

    auto* top = new QHBoxLayout;
    top->addWidget(m_icon);
    top->addWidget(m_message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_detailsButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_details);

    connect(m_ok, &QPushButton::clicked, this, [this] { done(MSG_RESULT_OK); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_detailsButton, &QPushButton::clicked, this, &CMessageDialog::ToggleDetails);

    // The folded size is fixed; unfolding adds the details box below it.
    ensurePolished();
    const QSize folded = layout->totalSizeHint();
    const int height = layout->hasHeightForWidth()
                           ? std::max(folded.height(), layout->totalHeightForWidth(folded.width()))
                           : folded.height();
    setFixedSize(folded.width(), height);
}

// Starts from the "OK" and "Cancel" the constructor made and changes only what differs, so a value
// without a branch keeps that pair. With "Cancel" hidden, Escape still ends the dialog with the
// cancel result.
void CMessageDialog::SetButtons(unsigned buttonStyle) {
    if (buttonStyle == MSG_OK) {
        m_cancel->hide();
    } else if (buttonStyle == kYesNo) {
        m_ok->setText(TableText(IDS_MSGDLG_BUTTON_YES));
        m_cancel->setText(TableText(IDS_MSGDLG_BUTTON_NO));
    } else if (buttonStyle == MSG_RETRY_CANCEL) {
        m_ok->setText(TableText(IDS_MSGDLG_BUTTON_RETRY));
    }
}

void CMessageDialog::SetIcon(unsigned iconStyle) {
    QStyle::StandardPixmap standard = QStyle::SP_MessageBoxInformation;
    QIcon icon;
    switch (iconStyle) {
    case MSG_ICON_STOP:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    case MSG_ICON_QUESTION:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    case MSG_ICON_EXCLAMATION:
        standard = QStyle::SP_MessageBoxWarning;
        break;
    case MSG_ICON_INFORMATION:
        break;
    default:
        // The program's icon may be unset. The null check below then falls back to the information
        // icon, the starting value of `standard`.
        icon = QApplication::windowIcon();
        break;
    }
    if (icon.isNull())
        icon = style()->standardIcon(standard, nullptr, this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    // Passing the screen's pixel ratio keeps the icon sharp on high-density displays.
    m_icon->setPixmap(icon.pixmap(QSize(size, size), devicePixelRatioF()));
    m_icon->setFixedWidth(size + DialogUnitsX(this, 4));
}

int CMessageDialog::Result() const {
    // Closing the window or pressing Escape leaves Qt's own reject code, so everything other than
    // the OK value is reported as cancel.
    return result() == MSG_RESULT_OK ? MSG_RESULT_OK : MSG_RESULT_CANCEL;
}

void CMessageDialog::ToggleDetails() {
    if (m_folded) {
        // Saved so that folding returns to exactly this height.
        m_foldedHeight = height();
        m_details->show();
        // A layout can report a negative spacing when it has no single value; that counts as none.
        const int spacing = layout()->spacing() > 0 ? layout()->spacing() : 0;
        // The box's maximum height is its fixed height, known even before it has been laid out. A
        // folded height of 150, spacing of 6 and a box of 180 give 336.
        setFixedHeight(m_foldedHeight + spacing + m_details->maximumHeight());
        m_detailsButton->setText(TableText(IDS_MSGDLG_DETAILS_LESS));
    } else {
        m_details->hide();
        setFixedHeight(m_foldedHeight);
        m_detailsButton->setText(TableText(IDS_MSGDLG_DETAILS_MORE));
    }
    m_folded = !m_folded;
}

int ShowMessageDialog(QWidget* parent, const std::string& text, unsigned style,
                      const std::string& details) {
    CMessageDialog dialog(parent, text, style, details);
    dialog.exec();
    return dialog.Result();
}

int ShowMessageDialog(QWidget* parent, unsigned stringId, unsigned style,
                      const std::string& details) {
    // Making a std::string of the loaded text selects the overload above, which does the work.
    return ShowMessageDialog(parent, std::string(LoadString(stringId)), style, details);
}
