#pragma once

#include "station/lookups/ListaDados.h"

#include <QDate>
#include <QObject>
#include <QVariant>
#include <optional>

class Connection;
class TelaEnderecamento;

// Cold-chamber addressing without widgets: the day's address list and the chamber panel, the
// three address checks with their messages, and the reservation that stores an address without
// over-filling it when many stations save at once.
class Enderecamento : public QObject {
    Q_OBJECT
public:
    Enderecamento(Connection& connection, TelaEnderecamento& tela, QObject* parent = nullptr);

    static QString sqlEndereco();
    static QString sqlCamara();
    static QString sqlEnderecoBloqueado();
    static QString sqlPosicaoEndereco();
    // The same counts without the half being stored (its own row is already written).
    static QString sqlPosicaoOutrasPecas();
    static QString sqlProdutoEspecie();
    static QString sqlMisturaProdutos();
    static QString sqlTravaCamara();

    static QString mensagemCapacidadeEsgotada();
    static QString mensagemCamaraEmUso();

    ListaDados Q_Endereco; // ID_CAMARA, ID_ENDERECO_ALMOXARIFADO, DESCRICAO, CODIGO_ALMOXARIFADO, ...
    ListaDados Q_Camara;   // CAMARA, CAPACIDADE, ENDERECADO, RESTANTE

    // Reopens the day's open addresses; the first (in storage order) becomes current.
    void abrirEnderecos(int codigoEmpresa, const QDate& dataAbate);
    // The chamber panel of an address (null empties it).
    void atualizarPainelCamara(const QVariant& idEndereco, const QDate& dataAbate,
                               int utilizaDesclassificacaoBanda);
    // The panel of the list's current row, when there is one.
    void atualizarPainelCamaraAtual(const QDate& dataAbate, int utilizaDesclassificacaoBanda);
    QVariant enderecoAtual() const;
    // The storage code of the list's current row; 0 when none (0 keeps the weighing's code).
    int codigoAlmoxarifado() const;

    // What the position statement says of an address.
    struct Posicao {
        bool encontrado = false; // active address
        QString descricao;
        QString tipoEndereco;
        int alocado = 0;
        QVariant numeroPosicoes;
        double ocupacao = 0;
        QVariant disponivel;     // NUMERO_POSICOES_DISPONIVEL
        QString modoArmazenagem; // "C" when null
    };
    struct Recusa {
        QString texto;
        bool painel = false;     // main panel (else the word-wrapped label)
        bool capacidade = false; // the chamber is full: an alert, and the list moves
    };
    // The address rules in order; the first that applies refuses.
    static std::optional<Recusa> regraPosicao(const Posicao& posicao);

    // Each shows its message and returns false when the address cannot take the half.
    bool F_ValidaEnderecamentoBloqueado(const QVariant& idEndereco);
    bool F_ValidaPosicaoEndereco(const QVariant& idEndereco, int utilizaDesclassificacaoBanda,
                                 int modoClassificacaoFinal);
    bool F_ValidaEndereco(const QVariant& idEspecieGado, const QVariant& idEndereco);

    // The half whose own row the counts leave out.
    struct Metade {
        int idRegistroAbate = 0;
        QString banda;
    };
    Posicao lerPosicao(const QVariant& idEndereco, int utilizaDesclassificacaoBanda,
                       int modoClassificacaoFinal, const std::optional<Metade>& semAMetade = std::nullopt);
    // The product check, step by step: the species' product, then other products at an address
    // that takes one only.
    std::optional<Recusa> recusaProdutoEspecie(const QVariant& idEspecieGado);
    std::optional<Recusa> recusaMistura(const QVariant& idEspecieGado, const QVariant& idEndereco);

    // Inside the save's transaction: locks the address's chamber until the transaction ends
    // (every station storing into it takes the same lock), so the counts read next stay true until
    // the commit. A transaction-scoped advisory lock: no right to write the plant's chambers is
    // needed and an administrator editing a chamber is not held up. Waits at most a few seconds
    // for another station; then throws AppError with mensagemCamaraEmUso().
    void travarCamara(const QVariant& idEndereco);
    static constexpr int kEsperaCamaraMs = 3000;

    // The capacity test of the address, read now: RESTANTE + propria <= 0 refuses, propria being
    // what the half being stored already adds to the count (0 before its row is written).
    bool capacidadeEsgotada(const QVariant& idEndereco, const QDate& dataAbate,
                            int utilizaDesclassificacaoBanda, double propria = 0);

    // The last step before the commit, once every question has been answered and the half's row
    // is written: the chamber lock, then the position rules, the product mixing and the capacity
    // on counts no other station can change until this transaction ends. The refusal comes back
    // unshown (the caller shows it once the transaction has ended).
    struct Reservando {
        QVariant idEndereco;
        QDate dataAbate;
        int utilizaDesclassificacaoBanda = 0;
        int modoClassificacaoFinal = 0;
        bool validaPosicao = false; // the station chooses the address
        QVariant idEspecieGado;     // the species stored
        Metade metade;              // the half being stored, already written
    };
    std::optional<Recusa> reservar(const Reservando& reserva);

private:
    Connection& m_connection;
    TelaEnderecamento& m_tela;
};
