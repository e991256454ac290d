#include "platform/Log.h"

// Debug messages are off unless QT_LOGGING_RULES turns them on (kolma.*.debug=true).
Q_LOGGING_CATEGORY(lcData, "kolma.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReader, "kolma.reader", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPrinter, "kolma.printer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTrace, "kolma.trace", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStation, "kolma.station", QtInfoMsg)
