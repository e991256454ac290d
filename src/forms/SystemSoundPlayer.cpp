#include "forms/SystemSoundPlayer.h"

#include "platform/Log.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Reads one file name a line and answers one line each: "0" when aplay played it, else "1" and
// what aplay said. A name is an argument of aplay, never part of the command.
const char* const kScript = "while IFS= read -r f; do"
                            " if m=$(\"$1\" -q -- \"$f\" 2>&1 </dev/null >/dev/null); then echo 0;"
                            " else printf '1 %s\\n' \"$(printf '%s' \"$m\" | tr '\\n' ' ')\"; fi;"
                            " done";

void encerrar(QProcess* helper)
{
    // Its end is ours: no answer or end of it is read any more.
    QObject::disconnect(helper, nullptr, nullptr, nullptr);
    if (helper->state() == QProcess::NotRunning)
        return;
    // Without input the helper ends once the sound it plays is over.
    helper->closeWriteChannel();
    if (!helper->waitForFinished(1000)) {
        helper->kill();
        helper->waitForFinished(1000);
    }
}

} // namespace

SystemSoundPlayer::~SystemSoundPlayer()
{
    close();
}

void SystemSoundPlayer::close()
{
    if (m_helper) {
        encerrar(m_helper);
        delete m_helper.data();
    }
    m_aberto = false;
}

void SystemSoundPlayer::open()
{
    if (m_aberto)
        return;
    m_aberto = true;
    const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (aplay.isEmpty()) {
        logarUmaVez(QStringLiteral("aplay não encontrado"));
        return;
    }
    // Started once: its fork copies the station's pages now, not on every save.
    // No parent: nothing of this library may run when the host destroys its application, which
    // may be after the library was unloaded. The station stops it when it closes.
    auto* helper = new QProcess;
    helper->setProgram(QStringLiteral("/bin/sh"));
    helper->setArguments({QStringLiteral("-c"), QString::fromLatin1(kScript), QStringLiteral("sh"), aplay});
    helper->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(helper, &QProcess::readyReadStandardOutput, helper, [this] { lerRespostas(); });
    QObject::connect(helper, &QProcess::finished, helper,
                     [this] { logarUmaVez(QStringLiteral("o processo auxiliar de som terminou")); });
    helper->start();
    if (!helper->waitForStarted(2000)) {
        logarUmaVez(QStringLiteral("o processo auxiliar de som não iniciou: %1").arg(helper->errorString()));
        delete helper;
        return;
    }
    m_helper = helper;
}

void SystemSoundPlayer::play(const QString& file)
{
    if (file.isEmpty()) {
        beep();
        return;
    }
    if (!QFileInfo(file).isFile() || file.contains(QLatin1Char('\n'))) {
        falhou(QStringLiteral("arquivo de som inexistente: %1").arg(file));
        return;
    }
    open();
    if (!m_helper || m_helper->state() != QProcess::Running || !m_pausa.hasExpired()) {
        beep();
        return;
    }
    m_helper->write(QFile::encodeName(file) + '\n');
}

void SystemSoundPlayer::beep()
{
    QApplication::beep();
}

void SystemSoundPlayer::falhou(const QString& motivo)
{
    beep();
    logarUmaVez(motivo);
}

void SystemSoundPlayer::logarUmaVez(const QString& motivo)
{
    if (m_motivosLogados.contains(motivo))
        return;
    m_motivosLogados.insert(motivo);
    qCWarning(lcStation, "Som substituído pelo bipe: %s", qUtf8Printable(motivo));
}

void SystemSoundPlayer::lerRespostas()
{
    while (m_helper && m_helper->canReadLine()) {
        const QString linha = QString::fromLocal8Bit(m_helper->readLine()).trimmed();
        if (linha != QLatin1String("0")) {
            m_pausa.setRemainingTime(kPausaAposFalhaMs);
            falhou(QStringLiteral("aplay não tocou o som: %1").arg(linha.mid(2)));
        }
    }
}
