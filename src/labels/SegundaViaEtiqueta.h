#pragma once

#include <QDate>
#include <QString>

class Connection;

// The second-copy dialog's rules: what the code field accepts, and what its F9 does with the
// code (the badge classified on the station's day, the label's date, the half).
class SegundaViaEtiqueta {
public:
    enum class Resultado {
        Vazio,         // nothing happens
        NaoEncontrado, // error box, the dialog closes
        DataDiferente, // error box, the field is emptied, the dialog stays
        DataInvalida,  // warning box, the dialog stays
        Imprimir       // the second copy of cracha/banda
    };
    struct Verificacao {
        Resultado resultado = Resultado::Vazio;
        QString mensagem;
        QString cracha; // CRACHA of the first row found
        QString banda;  // character 13 of the code; empty when shorter
    };

    // The field's text: upper case, only digits, "A" and "B".
    static QString filtrar(const QString& texto);
    static QString sqlCracha();
    static Verificacao verificar(Connection& conexao, const QString& codigo, const QDate& dataAbate);
};
