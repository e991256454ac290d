#pragma once

#include <QLoggingCategory>

// One logging category per area, written to standard error (the session's journal keeps it).
// Warnings are for failures the operator is not told about; nothing logged ever holds a password,
// a token or a connection string with a password.
Q_DECLARE_LOGGING_CATEGORY(lcData)    // kolma.data: connection and statements
Q_DECLARE_LOGGING_CATEGORY(lcReader)  // kolma.reader: the serial reader and its settings file
Q_DECLARE_LOGGING_CATEGORY(lcPrinter) // kolma.printer: printer ports and label jobs
Q_DECLARE_LOGGING_CATEGORY(lcTrace)   // kolma.trace: the traceability service
Q_DECLARE_LOGGING_CATEGORY(lcStation) // kolma.station: start-up, background refresh, sounds
