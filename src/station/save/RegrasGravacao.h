#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// Rules of the save that need no screen: the species-change rule, the half-order decision, the
// identification-document age and chronology tests, and the anomaly history statements. Each
// refusal is returned as its message; the caller shows it the way the save does.
class RegrasGravacao {
public:
    // The species the first classified half stored cannot change on a per-half plant. Returns the
    // refusal's notice, or nothing when the species may be saved.
    static std::optional<QString> ValidaAlteracaoEspecie(Connection& connection, const QVariant& idEspecie,
                                                         const QVariant& idRegistroAbate);

    // The half-order decision on the last classified half (banda and sequence of the first row of
    // the classified list, or of the last weighed carcass); returns the failure's text or nothing.
    struct UltimaBanda {
        QString banda; // empty: no row
        QVariant sequenciaAbate;
    };
    static std::optional<QString> SequenciaBandas(const UltimaBanda& ultima,
                                                  const QVariant& sequenciaRegistro, const QString& vBanda);

    // The document's age agrees with the chosen age band: within the band widened by the tolerance,
    // or, without tolerance, the document's own band.
    struct IdadeDocumento {
        double idadeMeses = 0;
        QVariant idIdadeDocumento;
    };
    struct FaixaIdade {
        QVariant idIdade;
        double mesesInicio = 0;
        double mesesFim = 0;
    };
    static bool IdadeDocumentoConfere(const IdadeDocumento& documento, const FaixaIdade& escolhida,
                                      int utilizaToleranciaDesclIdade, double toleranciaMes);

    // Both limits of the eligibility are compared with the chosen band's upper end.
    static bool CronologiaForaDaFaixa(const QVariant& mesMinimo, const QVariant& mesMaximo,
                                      double mesesFimEscolhida);

    // One anomaly of the half: result "NE", control point "FIN".
    static void InsereAnomalia(Connection& connection, const QVariant& idRegistroAbate, const QString& motivo,
                               const QString& banda);
    static void ExcluiAnomalias(Connection& connection, const QVariant& idRegistroAbate,
                                const QString& motivo);

    static QString motivoIdadeDocumento() { return QStringLiteral("I#D.I.A."); }
};
