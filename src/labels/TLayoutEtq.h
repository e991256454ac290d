#pragma once

#include <QString>

// One printer of the station's printing plan (index 0 = printer 1, 1 = printer 2).
struct TLayoutEtq {
    int Layout = 0;         // the station's plan does not set it
    QString Porta;          // port name; empty = printer not used
    QString Pecas;          // piece codes for an IN list ("1,2,3"); empty = prints nothing
    bool Dianteiro = false; // the station's plan does not set these three
    bool Traseiro = false;
    bool PontaAgulha = false;
};
