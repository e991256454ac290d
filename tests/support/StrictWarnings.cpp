#include "support/StrictWarnings.h"

#include <QRegularExpression>
#include <QTest>

#include <atomic>

namespace {
QtMessageHandler testHandler = nullptr;
std::atomic<bool> outagesTolerated{false};

bool serviceOutage(const QString& message)
{
    return message.startsWith(u"o serviço de rastreabilidade não responde") ||
           message.startsWith(u"o serviço de rastreabilidade voltou a responder");
}

// The offscreen platform says this for every window with a size constraint; it is about the
// platform plugin, not about the code under test.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (type == QtWarningMsg && outagesTolerated && serviceOutage(message))
        return;
    if (testHandler)
        testHandler(type, context, message);
}
} // namespace

void failOnUnexpectedWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Wraps the test library's handler once it is in place (it is by the first init()).
    static const bool installed = [] {
        testHandler = qInstallMessageHandler(dropPlatformNoise);
        return true;
    }();
    Q_UNUSED(installed);
}

void tolerateServiceOutages(bool tolerate)
{
    outagesTolerated = tolerate;
}
