// A drop target in a process of its own, for the tests of the real platform drag: a window that
// takes any drop with URLs as a Qt program does (QMimeData::urls), copies each local file it is
// given into OUT/files/, and writes OUT/received (the formats offered, then the URLs, one a
// line) once the drop is over. OUT/ready holds the window's centre on the screen, "x y", once
// it is shown. Given a FILE, the window is a drag source too: a press in it drags that local
// file out, as a file manager does. Given --xds=URI instead, it takes drops by the X direct-save
// protocol as file managers do: it writes URI ("{name}" replaced by the name the source offers)
// on the source's window, asks for "XdndDirectSave0" and writes the answer to OUT/received.
//
//   drop_target_helper OUT [FILE | --xds=URI]

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The direct-save exchange of a drop, as a file manager does it; the source's answer.
QByteArray DirectSave(const QMimeData& data, QString uri) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (c == nullptr)
        return "no X11";
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, "XdndSelection")),
                                      nullptr),
        &std::free);
    if (!owner)
        return "no source";
    const xcb_atom_t property = Atom(c, "XdndDirectSave0");
    const xcb_atom_t text = Atom(c, "text/plain");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
        xcb_get_property_reply(c, xcb_get_property(c, 0, owner->owner, property, text, 0, 1024),
                               nullptr),
        &std::free);
    if (!name || name->format != 8)
        return "no name";
    const QString offered =
        QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                          xcb_get_property_value_length(name.get()));
    const QByteArray where =
        uri.replace(QStringLiteral("{name}"), QString::fromLatin1(QUrl::toPercentEncoding(offered)))
            .toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, owner->owner, property, text, 8,
                        static_cast<std::uint32_t>(where.size()), where.constData());
    xcb_flush(c);
    return data.data(QStringLiteral("XdndDirectSave0"));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.close();
        QFile::remove(path);
        file.rename(path); // whole, or not there
    }
}

class CDropWindow : public QWidget {
public:
    CDropWindow(QString out, QString file, QString xds)
        : m_out(std::move(out)), m_file(std::move(file)), m_xds(std::move(xds)) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop target"));
        resize(360, 300);
    }

    void WriteReady() {
        const QPoint centre = mapToGlobal(rect().center());
        WriteFile(m_out + QStringLiteral("/ready"),
                  QByteArray::number(centre.x()) + " " + QByteArray::number(centre.y()) + "\n");
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_pressed = true; }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressed = false; }
    void mouseMoveEvent(QMouseEvent*) override {
        if (!m_pressed || m_file.isEmpty())
            return;
        m_pressed = false;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }
    void moveEvent(QMoveEvent*) override {
        if (isVisible())
            WriteReady();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        const bool wanted = m_xds.isEmpty()
                                ? event->mimeData()->hasUrls()
                                : event->mimeData()->hasFormat(QStringLiteral("XdndDirectSave0"));
        if (wanted && event->source() == nullptr)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        if (!m_xds.isEmpty()) {
            QDir().mkpath(m_out + QStringLiteral("/files"));
            const QByteArray answer = DirectSave(*event->mimeData(), m_xds);
            event->acceptProposedAction();
            WriteFile(m_out + QStringLiteral("/received"), answer + "\n");
            return;
        }
        QByteArray report = event->mimeData()->formats().join(QLatin1Char(' ')).toUtf8() + "\n";
        QDir().mkpath(m_out + QStringLiteral("/files"));
        for (const QUrl& url : event->mimeData()->urls()) {
            report += url.toEncoded() + "\n";
            if (!url.isLocalFile())
                continue;
            const QString name = url.fileName(QUrl::FullyDecoded);
            QFile::copy(url.toLocalFile(), m_out + QStringLiteral("/files/") + name);
        }
        event->acceptProposedAction();
        WriteFile(m_out + QStringLiteral("/received"), report);
    }

private:
    QString m_out;
    QString m_file;
    QString m_xds;
    bool m_pressed = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    const QString extra = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString xds = QStringLiteral("--xds=");
    CDropWindow window(QString::fromLocal8Bit(argv[1]), extra.startsWith(xds) ? QString() : extra,
                       extra.startsWith(xds) ? extra.mid(xds.size()) : QString());
    window.show();
    // The window manager places the window after it is shown; its place is read once settled.
    QTimer::singleShot(500, &window, [&window] { window.WriteReady(); });
    return app.exec();
}
