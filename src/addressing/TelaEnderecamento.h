#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class MotivosDesclassificacao;

// What the disqualification-reasons dialog works on.
struct ContextoMotivos {
    int prioridade = 0;           // the eligibility priority whose reasons are offered
    QString siglaDestino;         // the eligibility the reasons are checked against
    QString siglaMenorPrioridade; // named when nothing was recorded
    QDate dataAbate;
    QVariant idEndereco;
    QVariant idRegistroAbate;
    QString banda;
};

// What addressing needs from the screen: its messages and questions, and the address controls.
// The station implements it with its message dialog; tests may record instead.
class TelaEnderecamento {
public:
    virtual ~TelaEnderecamento() = default;
    // Fixed notice in the message dialog's main panel (waits for OK).
    virtual void avisoPainel(const QString& texto) = 0;
    // Notice in the message dialog's word-wrapped label (waits for OK).
    virtual void avisoRotulo(const QString& texto) = 0;
    // Alert in the large label at the given size (waits for OK).
    virtual void alerta(const QString& texto, int tamanhoFonte) = 0;
    // Only the operator answers: true when OK was pressed.
    virtual bool confirmar(const QString& pergunta) = 0;
    // The platform's error display.
    virtual void erro(const QString& texto) = 0;

    // The reasons dialog, modal, on the reasons of the chamber destination check: true when the
    // operator chose reasons that record at least one anomaly (kept in motivos for the save).
    virtual bool motivosDesclassificacao(MotivosDesclassificacao& motivos) = 0;

    virtual bool campoEnderecoVisivel() const = 0;
    virtual QString textoEndereco() const = 0;
    virtual bool listaEnderecoVisivel() const = 0;
    virtual void focarCampoEndereco() = 0;
    virtual void focarListaEndereco() = 0;
};
