#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Connection;
class PrinterPorts;

// The label graphics upload: the packages (those of the station's layouts preselected), the GRF
// files of the chosen packages, and their sending, each file's stored content unchanged, to the
// port of PORT.INI, every file sent logged in ARQUIVOS_GRF_IMPRESSAO. The selection marks and
// the status are working copies in memory, never written back.
class ImpressaoGRF {
public:
    struct Pacote {
        int selecionado = 0;
        QVariant id;
        QString descricao;
    };
    struct Layout {
        QVariant id;
        QString descricao;
    };
    struct Arquivo {
        int selecionado = 1;
        QVariant id;
        QString nome;
        QString status;
        QString descricaoPacote;
    };

    ImpressaoGRF(Connection& conexao, PrinterPorts& portas);

    // The station's button: the layouts of the upload (IN list 99).
    static void prepararLayouts(Connection& conexao, int layout);

    // On showing: packages, layouts, the layouts' packages marked.
    void abrir();
    void selecionarTodos();
    void desmarcarTodos();
    void inverterSelecao();
    // "&Sair": the layouts' IN list is cleared.
    void sair();

    enum class Carga { SemPorta, SemArquivos, Pronta };
    struct ResultadoCarga {
        Carga carga = Carga::Pronta;
        QString porta;
        QString mensagem;
    };
    // "&Arquivos": the port of PORT.INI and the files of the marked packages.
    ResultadoCarga carregarArquivos();

    struct ResultadoEnvio {
        bool nenhumMarcado = false;
        int falhas = 0;
        QStringList log;
        QString mensagem; // the closing message
    };
    // "&Enviar": every marked file in order, each on its own; a failure goes on with the next one.
    // portaInvalida: the error box of a port that cannot take graphics.
    ResultadoEnvio enviar(const QString& porta,
                          const std::function<void(const QString&)>& portaInvalida = {});

    QList<Pacote> pacotes;
    QList<Layout> layouts;
    QList<Arquivo> arquivos;

    static QString sqlPacotes();
    static QString sqlLayouts();
    static QString sqlPacotesDosLayouts();
    static QString sqlArquivos();
    static QString sqlConteudo();
    static QString sqlRegistro();

private:
    void enviarArquivo(Arquivo& arquivo, const QString& porta, const QString& estacao);

    Connection& m_conexao;
    PrinterPorts& m_portas;
};
