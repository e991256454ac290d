#pragma once

#include "data/Connection.h"

// The data module: owns the module's one database connection and the steps that run each time
// it connects (role, session settings, company).
class TGlobal_Library {
public:
    TGlobal_Library();
    // Another station's session in the same process needs a connection name of its own.
    explicit TGlobal_Library(const QString& connectionName);
    ~TGlobal_Library();

    Connection DBXConnection;

    // "DEFAULT COMPANY" as a number with the locale's decimal separator; 0 when empty or not a number.
    static double companyFromText(const QString& text);
    // The company procedure: sets the company of the database session.
    void SetEmpresa(double empresa);

private:
    void afterConnect(Connection& connection);
};

// The module's single instance, created when the library is loaded and destroyed by LibExit.
extern TGlobal_Library* Global_Library;
