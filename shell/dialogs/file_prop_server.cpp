/*
 * Shows a server's login, transfer settings and connection choices, and writes them back to the
 * document when applied. The settings are edited against m_copy and the choices against
 * m_shownChoices, so that Apply can tell what the user changed. Check must pass before Apply,
 * which reads the numbers without reporting errors. Apply stores the settings first and the
 * choices second, because the choices belong to a key that can change with the login. It ends by
 * showing the document's choices again, which become the base for the next Apply.
 */
#include "shell/dialogs/file_prop_server.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ftp_url.h"
#include "document/navlo_doc.h"
#include "shell/dialogs/dialog_support.h"

namespace {

constexpr int kDefaultPort = 21;
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;
constexpr int kMostRefreshDays = 9999;

// Bytes that are not UTF-8 become replacement characters here, so the result cannot always be
// turned back into the same bytes.
QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLineEdit* NamedEdit(QWidget* parent, const std::string& text, const char* name) {
    auto* edit = new QLineEdit(ToQt(text), parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The edit's text, or `original` itself when the edit still shows it: bytes that are not UTF-8
// survive a sheet that did not touch them.
std::string TextOf(const QLineEdit* edit, const std::string& original) {
    // A stored lone byte E9 shows as a replacement character. Untouched, the edit equals
    // ToQt(original) and the byte E9 is returned; toStdString would give EF BF BD instead.
    return edit->text() == ToQt(original) ? original : edit->text().toStdString();
}

// An address typed with its scheme ("sftp://me@host:2222"): it names the protocol, and the
// host, port and user it holds take the place of the fields'. A bare host names nothing.
std::optional<FtpUrl> TypedUrl(const QLineEdit* edit) {
    const std::string text = edit->text().toStdString();
    if (text.find("://") == std::string::npos)
        return std::nullopt;
    return ParseServerAddress(text);
}

} // namespace

// The document is held by reference and must outlive the page. m_copy is a copy, so the document's
// settings stay as they are until Apply.
CFilePropServer::CFilePropServer(QWidget* parent, CnavloDoc& doc)
    : CFilePropPage(parent), m_doc(doc), m_copy(doc.GetServer()->Settings()) {
    m_address = NamedEdit(this, m_copy.address, "serverAddress");
    m_userName = NamedEdit(this, m_copy.userName, "userName");
    m_password = NamedEdit(this, m_copy.password, "password");
    m_password->setEchoMode(QLineEdit::Password);
    const PortRow port =
        MakePortRow(this, m_copy.port == kDefaultPort, QString::number(m_copy.port));
    m_useDefaultPort = port.useDefault;
    m_port = port.port;
    m_downloadDirectory = NamedEdit(this, m_copy.downloadDirectory, "downloadDirectory");
    // The folder changes only through Browse; the field just shows it.
    m_downloadDirectory->setReadOnly(true);
    auto* browse = DialogButton(this, IDS_OPT_BROWSE, "browse");
    m_confirmTransfers = new QCheckBox(TableText(IDS_OPT_CONFIRM_TRANSFERS), this);
    m_confirmTransfers->setObjectName(QStringLiteral("confirmTransfers"));
    m_confirmTransfers->setChecked(m_copy.confirmTransfers != 0);
    m_refreshDays = NamedEdit(this, std::to_string(m_copy.refreshDays), "refreshDays");
    m_refreshDays->setMaximumWidth(DialogUnitsX(this, 40));

    auto* logins = new QGridLayout;
    auto addRow = [&](int row, unsigned label, QLineEdit* edit) {
        auto* caption = new QLabel(TableText(label), this);
        caption->setBuddy(edit);
        logins->addWidget(caption, row, 0);
        logins->addWidget(edit, row, 1);
    };
    addRow(0, IDS_PROP_SERVER_ADDRESS, m_address);
    addRow(1, IDS_PROP_USER_NAME, m_userName);
    addRow(2, IDS_PROP_PASSWORD, m_password);
    logins->setColumnStretch(1, 1);

    auto* download = new QGroupBox(TableText(IDS_OPT_DEFAULT_DOWNLOAD_DIRECTORY), this);
    auto* downloadLayout = new QHBoxLayout(download);
    downloadLayout->addWidget(m_downloadDirectory, 1);
    downloadLayout->addWidget(browse);

    auto* types = new QGroupBox(TableText(IDS_OPT_TRANSFER_OPTIONS), this);
    auto* typesLayout = new QVBoxLayout(types);
    m_transferType = new QButtonGroup(this);
    const struct {
        unsigned text;
        const char* name;
        int type;
    } choices[] = {{IDS_OPT_TRANSFER_ALL_ASCII, "transferAscii", TRANSFER_ALL_ASCII},
                   {IDS_OPT_TRANSFER_ALL_BINARY, "transferBinary", TRANSFER_ALL_BINARY},
                   {IDS_OPT_TRANSFER_APPROPRIATE, "transferAppropriate", TRANSFER_AS_APPROPRIATE}};
    for (const auto& choice : choices) {
        auto* button = new QRadioButton(TableText(choice.text), types);
        button->setObjectName(QLatin1String(choice.name));
        // The button's id is the setting's own value, so checkedId gives the type back without a
        // table.
        m_transferType->addButton(button, choice.type);
        typesLayout->addWidget(button);
        // A stored type that matches no button leaves them all unchecked, and FieldValues then
        // keeps the stored value.
        button->setChecked(static_cast<std::uint32_t>(choice.type) == m_copy.transferType);
    }

    auto* refresh = new QHBoxLayout;
    auto* refreshLabel = new QLabel(TableText(IDS_OPT_REFRESH_AFTER), this);
    refreshLabel->setBuddy(m_refreshDays);
    refresh->addWidget(refreshLabel);
    refresh->addWidget(m_refreshDays);
    refresh->addWidget(new QLabel(TableText(IDS_OPT_DAYS), this));
    refresh->addStretch(1);

    auto* options = new QHBoxLayout;
    options->addWidget(types, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_confirmTransfers);
    right->addLayout(refresh);
    right->addStretch(1);
    options->addLayout(right, 1);

    // The data connection's mode joins the port's row; encryption has a group of its own.
    m_passiveMode = new QCheckBox(TableText(IDS_OPT_PASSIVE_MODE), this);
    m_passiveMode->setObjectName(QStringLiteral("passiveMode"));
    port.layout->addWidget(m_passiveMode);

    auto* encryption = new QGroupBox(TableText(IDS_PROP_ENCRYPTION), this);
    auto* encryptionLayout = new QVBoxLayout(encryption);
    auto* tlsRow = new QHBoxLayout;
    m_tls = new QButtonGroup(this);
    const struct {
        unsigned text;
        const char* name;
        TlsMode mode;
    } tlsChoices[] = {{IDS_PROP_TLS_IF_OFFERED, "tlsIfOffered", TlsMode::IfOffered},
                      {IDS_PROP_TLS_REQUIRE, "tlsRequire", TlsMode::Require},
                      {IDS_PROP_TLS_PLAIN, "tlsPlain", TlsMode::Plain}};
    for (const auto& choice : tlsChoices) {
        auto* button = new QRadioButton(TableText(choice.text), encryption);
        button->setObjectName(QLatin1String(choice.name));
        // The mode itself is the id: ShowChoices finds the button by it and ChoiceValues turns it
        // back. No button is checked until ShowChoices runs below.
        m_tls->addButton(button, static_cast<int>(choice.mode));
        tlsRow->addWidget(button);
    }
    tlsRow->addStretch(1);
    encryptionLayout->addLayout(tlsRow);
    // A widget and not just a layout, so that label, text and button can be hidden together.
    m_certificateRow = new QWidget(encryption);
    auto* certificateLayout = new QHBoxLayout(m_certificateRow);
    certificateLayout->setContentsMargins(0, 0, 0, 0);
    m_certificateText = new QLineEdit(m_certificateRow);
    m_certificateText->setObjectName(QStringLiteral("acceptedCertificate"));
    m_certificateText->setReadOnly(true);
    auto* certificateLabel = new QLabel(TableText(IDS_PROP_ACCEPTED_CERTIFICATE), m_certificateRow);
    certificateLabel->setBuddy(m_certificateText);
    auto* forget = DialogButton(m_certificateRow, IDS_PROP_FORGET_CERTIFICATE, "forgetCertificate");
    certificateLayout->addWidget(certificateLabel);
    certificateLayout->addWidget(m_certificateText, 1);
    certificateLayout->addWidget(forget);
    encryptionLayout->addWidget(m_certificateRow);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(logins);
    layout->addLayout(port.layout);
    layout->addWidget(download);
    layout->addLayout(options);
    layout->addWidget(encryption);
    layout->addStretch(1);

    // textEdited and clicked report the user's actions only. Values set by the code, as in
    // ShowChoices, do not mark the page as modified.
    for (QLineEdit* edit : {m_address, m_userName, m_password, m_port, m_refreshDays})
        connect(edit, &QLineEdit::textEdited, this, [this] { emit Modified(); });
    for (QCheckBox* box : {m_useDefaultPort, m_confirmTransfers, m_passiveMode})
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateEnabling();
            emit Modified();
        });
    connect(m_transferType, &QButtonGroup::idClicked, this, [this] { emit Modified(); });
    connect(m_tls, &QButtonGroup::idClicked, this, [this] { emit Modified(); });
    // Forgets the certificate on the page only; the document keeps it until Apply sees that
    // m_certificate is empty while the shown one was not.
    connect(forget, &QPushButton::clicked, this, [this] {
        m_certificate.clear();
        m_certificateText->clear();
        m_certificateRow->setVisible(false);
        emit Modified();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, TableText(IDS_SELECT_FOLDER),
                                                                 m_downloadDirectory->text());
        // An empty result means that the choice was cancelled, so the old folder stays.
        if (folder.isEmpty())
            return;
        m_downloadDirectory->setText(folder);
        // Setting the text from code does not raise textEdited, so the change is reported here.
        emit Modified();
    });
    ShowChoices(m_doc.Choices());
    UpdateEnabling();
}

// Takes `choices` both as the base that Apply compares with and as the state of the controls.
// m_certificate starts equal to the shown one and differs only after Forget.
void CFilePropServer::ShowChoices(const ServerChoices& choices) {
    m_shownChoices = choices;
    m_certificate = choices.acceptedCertificate;
    m_passiveMode->setChecked(choices.dataMode == DataMode::Passive);
    // A mode without a button gives null here, and the buttons are then left as they are.
    if (QAbstractButton* button = m_tls->button(static_cast<int>(choices.tls)))
        button->setChecked(true);
    m_certificateText->setText(ToQt(m_certificate));
    m_certificateText->setToolTip(ToQt(m_certificate)); // longer than the field
    m_certificateText->setCursorPosition(0);
    m_certificateRow->setVisible(!m_certificate.empty());
}

void CFilePropServer::UpdateEnabling() {
    // The greyed field keeps its text, so clearing the box brings the typed port back into use.
    m_port->setEnabled(!m_useDefaultPort->isChecked());
}

// Returns the first refusal found, port before days, or nothing when the page can be applied.
std::optional<PageRefusal> CFilePropServer::Check() const {
    // A checked box stands for port 21: the greyed field is not read.
    if (!m_useDefaultPort->isChecked()) {
        int port = 0;
        if (auto refusal = ReadCount(m_port, port))
            return refusal;
        if (auto refusal = CheckRange(m_port, port, kLowestPort, kHighestPort))
            return refusal;
    }
    int days = 0;
    if (auto refusal = ReadInteger(m_refreshDays, days))
        return refusal;
    // Unlike the port, the days may be 0. The result of this last test is the page's own.
    return CheckRange(m_refreshDays, days, 0, kMostRefreshDays);
}

// Starts from m_copy, so settings that have no field here pass through unchanged.
ServerSettings CFilePropServer::FieldValues() const {
    ServerSettings settings = m_copy;
    settings.address = TextOf(m_address, m_copy.address);
    settings.userName = TextOf(m_userName, m_copy.userName);
    settings.password = TextOf(m_password, m_copy.password);
    settings.port = kDefaultPort;
    if (!m_useDefaultPort->isChecked()) {
        int port = kDefaultPort;
        // The result is ignored because Check has already passed this field.
        ReadCount(m_port, port);
        settings.port = static_cast<std::uint32_t>(port);
    }
    if (const std::optional<FtpUrl> url = TypedUrl(m_address)) {
        settings.address = url->host;
        settings.port = PortOf(*url);
        if (!url->user.empty())
            settings.userName = url->user;
    }
    settings.downloadDirectory = TextOf(m_downloadDirectory, m_copy.downloadDirectory);
    settings.confirmTransfers = m_confirmTransfers->isChecked() ? 1 : 0;
    // checkedId is -1 when no button is checked; the stored type then stays.
    if (m_transferType->checkedId() >= 0)
        settings.transferType = static_cast<std::uint32_t>(m_transferType->checkedId());
    int days = 0;
    // A refusal leaves the stored number of days in place.
    if (!ReadInteger(m_refreshDays, days))
        settings.refreshDays = static_cast<std::uint32_t>(days);
    return settings;
}

// Builds the choices from the controls alone; what the document holds by now is worked in by
// Apply.
ServerChoices CFilePropServer::ChoiceValues() const {
    ServerChoices choices;
    // The protocol has no field of its own: an address typed with a scheme changes it.
    choices.protocol = m_shownChoices.protocol;
    if (const std::optional<FtpUrl> url = TypedUrl(m_address))
        choices.protocol =
            url->scheme == UrlScheme::Sftp ? ServerProtocol::Sftp : ServerProtocol::Ftp;
    choices.dataMode = m_passiveMode->isChecked() ? DataMode::Passive : DataMode::Active;
    if (m_tls->checkedId() >= 0)
        choices.tls = static_cast<TlsMode>(m_tls->checkedId());
    choices.acceptedCertificate = m_certificate;
    return choices;
}

// The key, whether choices were stored and the present certificate are all read before the
// settings change, since afterwards the document may answer for another login.
void CFilePropServer::Apply() {
    // An unchanged page leaves the document as it was: OK alone is no edit to save.
    const ServerSettings before = m_doc.GetServer()->Settings();
    const ServerSettings values = FieldValues();
    const std::string keyBefore = m_doc.ChoicesKey();
    const bool storedBefore = m_doc.HasStoredChoices();
    // A certificate accepted while the page was open (the question on connecting) stands
    // unless the page forgot the one it showed.
    const std::string certificateNow = m_doc.Choices().acceptedCertificate;
    if (values != before) {
        // A forgotten certificate is forgotten for the login it was accepted under, even when
        // the login changes now too.
        if (m_certificate.empty() && !m_shownChoices.acceptedCertificate.empty()) {
            // Must come before ApplyServerSettings: once the login has changed, SaveChoices would
            // store under the new key and the old login would keep its certificate.
            ServerChoices forgotten = m_doc.Choices();
            forgotten.acceptedCertificate.clear();
            m_doc.SaveChoices(forgotten);
        }
        // The applied values become the new base, so a later TextOf compares the fields with them.
        m_copy = values;
        m_doc.ApplyServerSettings(m_copy);
    }
    ServerChoices wanted = ChoiceValues();
    // Decided before the certificate is replaced below, so one accepted while the page was open
    // does not count as an edit by itself.
    bool save = wanted != m_shownChoices;
    // Equal means that Forget was not used. If the page opened without a certificate and one was
    // accepted since, both are empty here and the accepted one is kept, not overwritten with
    // nothing.
    if (m_certificate == m_shownChoices.acceptedCertificate)
        wanted.acceptedCertificate = certificateNow;
    const std::string key = m_doc.ChoicesKey();
    if (key != keyBefore) {
        // A new login: the choices the page shows go with it (the old login's stay where they
        // are, for other server files of it). A certificate vouches for one host and port only:
        // on another, that one's own accepted certificate, if any, stands.
        save = save || storedBefore;
        // Takes what follows the last '@', so a user name may hold one: a key ending in
        // "me@work@host:21" gives "host:21". Without any '@', npos + 1 wraps round to 0 and the
        // whole key is compared.
        const auto endpoint = [](const std::string& k) { return k.substr(k.rfind('@') + 1); };
        // A change of user alone keeps the certificate, since host and port are the same.
        // Otherwise the document is asked again, and it now answers for the new login.
        if (endpoint(key) != endpoint(keyBefore))
            wanted.acceptedCertificate = m_doc.Choices().acceptedCertificate;
    }
    if (save)
        m_doc.SaveChoices(wanted);
    // Shows what the document now holds, including a certificate that came from another login or
    // was accepted meanwhile, so the next Apply starts from there.
    ShowChoices(m_doc.Choices());
}
