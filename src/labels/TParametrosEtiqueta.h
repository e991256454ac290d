#pragma once

#include "data/FieldInfo.h"

#include <QString>
#include <QVariant>

// One query parameter offered to a template layout.
struct TParametrosEtiqueta {
    QString nome;
    QVariant valor;                         // null allowed
    FieldType tipoDados = FieldType::Other; // the type it is bound with
};
