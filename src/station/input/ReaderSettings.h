#pragma once

#include <QString>

// Parity and flow control as the peripheral parameters store them.
enum class TParidadePeriferico { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum class TControleFluxo { cfNenhum, cfHardware, cfSoftware };

// The serial reader's fields of the workstation's peripheral parameters (TParametrizacaoPeriferico,
// one row of KOLMA_PCP.PARAMETRO_BALANCA). Every field is zero, empty or false when there is no row.
struct ReaderSettings {
    bool Parametrizado = false;     // the row exists
    QString TipoLeitor;             // TIPO_LEITOR: "S" serial; others keyboard-type ("L" blocks pasting)
    int TerminalSemPortaSerial = 0; // TERMINAL_SEM_PORTA_SERIAL: 1 = no serial port
    QString PortaComunicacaoLeitor; // PORTA_LEITOR, upper case (a device path as it is)
    int BitsSegundosLeitor = 0;     // BITS_SEGUNDOS_LEITOR
    int BitsDadosLeitor = 0;        // BITS_DADOS_LEITOR
    double BitsParadaLeitor = 0;    // BITS_PARADA_LEITOR
    TParidadePeriferico ParidadeLeitor = TParidadePeriferico::ppNenhum; // Paridade_Leitor
    TControleFluxo ControleFluxoLeitor = TControleFluxo::cfNenhum;      // Controle_Fluxo_Leitor
    QString StringInicioLeitor;                                         // STRING_INICIO_LEITOR
    QString StringFimLeitor; // STRING_FIM_LEITOR (replaced by CR when the port opens)

    // A serial reader: the row's TIPO_LEITOR "S"; a workstation without a row reads with the serial
    // reader's last settings, kept in PORT.INI.
    bool leitorSerial() const { return !Parametrizado || TipoLeitor == QStringLiteral("S"); }

    // Column text to parity: "NENHUM", "PAR", "ÍMPAR", "MARCA" (any letter case); anything else,
    // also empty, is space parity.
    static TParidadePeriferico paridadeDoTexto(const QString& column)
    {
        const QString text = column.toUpper();
        if (text == QStringLiteral("NENHUM"))
            return TParidadePeriferico::ppNenhum;
        if (text == QStringLiteral("PAR"))
            return TParidadePeriferico::ppPar;
        if (text == QStringLiteral("ÍMPAR"))
            return TParidadePeriferico::ppImpar;
        if (text == QStringLiteral("MARCA"))
            return TParidadePeriferico::ppMarca;
        return TParidadePeriferico::ppEspaco;
    }

    // Column text to flow control: "HARDWARE", "SOFTWARE"; anything else is none.
    static TControleFluxo controleFluxoDoTexto(const QString& column)
    {
        const QString text = column.toUpper();
        if (text == QStringLiteral("HARDWARE"))
            return TControleFluxo::cfHardware;
        if (text == QStringLiteral("SOFTWARE"))
            return TControleFluxo::cfSoftware;
        return TControleFluxo::cfNenhum;
    }
};
