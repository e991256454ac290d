#pragma once

#include <QByteArray>
#include <QString>

// Label text as the bytes of the code page the label declares with ^CI: ^CI28 UTF-8, ^CI27
// Windows-1252, ^CI0 to ^CI13 code page 850. Before any declaration, or after one of another
// code page, the text is Windows-1252: the 8-bit code page of the workstations field layouts
// are written for. A declaration holds for the text after it, in the next lines of the job too,
// as it does on the printer. A character the code page lacks becomes "?".
class CodificacaoZpl {
public:
    enum class Pagina { Windows1252, Utf8, Cp850 };

    QByteArray codificar(const QString& texto);
    Pagina pagina() const { return m_pagina; }

    // The code page of a ^CI number.
    static Pagina paginaDe(int numero);

private:
    Pagina m_pagina = Pagina::Windows1252;
};
