#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class Connection;

// The quality occurrences noted for the half in hand, waiting for the save. Deletion mode turns
// the next add into a removal. The save writes them inside its transaction.
class OcorrenciasPendentes : public QObject {
    Q_OBJECT
public:
    struct Linha {
        QVariant idOcorrenciaQualidade;
        QString banda;  // "A", "B" or "AB"
        QString codigo; // as shown
    };
    enum class Resultado { Adicionada, Duplicada, Removida, NaoLocalizada };

    explicit OcorrenciasPendentes(QObject* parent = nullptr);

    const QList<Linha>& linhas() const { return m_linhas; }
    bool modoExclusao() const { return m_modoExclusao; }
    void ativaDesativaModoExclusao(bool ativo);

    // Adds, or in deletion mode removes, the occurrence for the band; deletion mode ends either way.
    Resultado adicionar(const QVariant& idOcorrenciaQualidade, const QString& codigo, const QString& banda);
    // The alert for a refused add or removal (empty for the others).
    static QString mensagem(Resultado resultado, const QString& codigo, const QString& banda);
    void remover(int linha);
    void limpar();
    // The list as it was (a save that runs again after a question writes them again).
    void restaurar(const QList<Linha>& linhas);

    // Writes every pending row for the record and drops it from the list, also when its insert
    // fails (the failure then ends the loop and is raised). On a per-half save every row takes the
    // band being saved; on a whole-carcass save each keeps its own.
    void inserir(Connection& connection, const QVariant& idRegistroAbate, const QString& vBanda);

Q_SIGNALS:
    void alterada();
    void modoExclusaoAlterado(bool ativo);

private:
    int procurar(const QVariant& idOcorrenciaQualidade, const QString& banda) const;

    QList<Linha> m_linhas;
    bool m_modoExclusao = false;
};
