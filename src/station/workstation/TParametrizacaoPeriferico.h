#pragma once

#include "station/input/ReaderSettings.h"

#include <QString>

class Connection;

// The workstation's peripheral parameters: one row of KOLMA_PCP.PARAMETRO_BALANCA, shared with
// the plant's weighing and reading stations. This station uses the reader fields (the base) and
// TerminalSemPortaSerial / terminalDIF; the others are loaded and kept. Every field is zero,
// empty or false without a row, except the two marked default 1.
struct TParametrizacaoPeriferico : ReaderSettings {
    bool ArmazenaBuffer = false;          // ARMAZENA_BUFFER = 1
    QString Balanca;                      // BALANCA, upper
    QString PortaComunicacao;             // PORTA, upper
    int TempoEspera = 0;                  // SLEEP
    QString CaracterEstab;                // CARACTER_ESTAB, first character
    QString CaracterOsc;                  // CARACTER_ZERADA, first character
    QString MascaraStringPeso;            // MASCARA_STRING_PESO
    int UtilizaEstabilizacaoBalanca = 1;  // UTILIZA_ESTABILIZACAO_BALANCA
    int UtilizaEstabilizacaoBalancao = 1; // UTILIZA_ESTABILIZACAO_BALANCAO
    int TamanhoString = 0;
    int NumeroDecimais = 0;
    int CaracterInicio = 0;      // INICIO_STRING
    int CaracterFim = 0;         // FIM_STRING
    int PosicoesInicioPeso = 0;  // POSICOES_PESO
    int PosicoesInicioEstab = 0; // POSICOES_ESTAB
    int QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0; // read as an integer
    int BitsSegundos = 0;
    int BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxo = TControleFluxo::cfNenhum;
    int EnviarFeedBackLeitorSerial = 0;
    int AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2; // upper
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    int BitsSegundosLeitor2 = 0;
    int BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = TControleFluxo::cfNenhum;
    int EnviarFeedBackLeitorSerial2 = 0; // ENV_FEEDBACK_LEITOR_SERIAL_2
    QString PortaComunicacaoLeitorPH;    // upper
    QString TipoLeitorPH;
    int BitsSegundosLeitorPH = 0;
    int BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = TControleFluxo::cfNenhum;
    int TerminalPossuiLeitorPH = 0; // UTILIZA_LEITOR_PH
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    int TamanhoMedicaoPH = 0;
    int PosicaoInicioMedicaoPH = 0;
    int NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false; // USA_SPOOL_IMPRESSAO_ETIQUETA = 1
    int terminalDIF = 0;                    // TERMINAL_DIF: 1 = DIF terminal
    // TerminalSemPortaSerial (1 = no serial port) is in the base with the reader fields.

    // Reads the workstation's row (company, workstation name); without one, the defaults.
    static TParametrizacaoPeriferico CarregarParametrosPeriferico(Connection& connection, int codigoEmpresa,
                                                                  const QString& nomeEstacao);
};
