// A drop target in a process of its own, for the tests of the real platform drag: a window that
// takes any drop with URLs as a Qt program does (QMimeData::urls), copies each local file it is
// given into OUT/files/, and writes OUT/received (the formats offered, then the URLs, one a
// line) once the drop is over. OUT/ready holds the window's centre on the screen, "x y", once
// it is shown.
//
//   drop_target_helper OUT

#include <QApplication>
#include <QDir>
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
    explicit CDropWindow(QString out) : m_out(std::move(out)) {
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
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls())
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
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    CDropWindow window(QString::fromLocal8Bit(argv[1]));
    window.show();
    // The window manager places the window after it is shown; its place is read once settled.
    QTimer::singleShot(500, &window, [&window] { window.WriteReady(); });
    return app.exec();
}
