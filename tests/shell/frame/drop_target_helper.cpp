// A drop target in a process of its own, for the tests of the real platform drag: a window that
// takes any drop with URLs as a Qt program does (QMimeData::urls), copies each local file it is
// given into OUT/files/, and writes OUT/received (the formats offered, then the URLs, one a
// line) once the drop is over. OUT/ready holds the window's centre on the screen, "x y", once
// it is shown. Given a FILE, the window is a drag source too: a press in it drags that local
// file out, as a file manager does.
//
//   drop_target_helper OUT [FILE]

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

namespace {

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
    CDropWindow(QString out, QString file) : m_out(std::move(out)), m_file(std::move(file)) {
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
        if (event->mimeData()->hasUrls() && event->source() == nullptr)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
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
    bool m_pressed = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    CDropWindow window(QString::fromLocal8Bit(argv[1]),
                       argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    window.show();
    // The window manager places the window after it is shown; its place is read once settled.
    QTimer::singleShot(500, &window, [&window] { window.WriteReady(); });
    return app.exec();
}
