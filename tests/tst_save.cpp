// Whole saves driven through the station screen on the test plant, with the database checked
// afterwards: successful saves per half and whole carcass, each refusal with its message, the
// inspection flags, the document age and chronology rules, the weighing link, weight class and
// nomenclature, quality occurrences, a row the database refuses, two stations racing on one half
// and a session lost in the middle of a save. Real PostgreSQL, real widgets offscreen.
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "station/lookups/ListasProgresso.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "support/ModalWatcher.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StationFixture.h"
#include "support/TestPlant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <libpq-fe.h>
#include <memory>
#include <thread>

namespace {
const QStringList kTabelas =
    StationFixture::saveTables() +
    QStringList{QStringLiteral("kolma_pcp.parametro_balanca"), QStringLiteral("kolma_pec.dia"),
                QStringLiteral("kolma_pec.classificacao_pesagem"), QStringLiteral("kolma_pec.genero_idade"),
                QStringLiteral("kolma_pec.destino_abate_motivo")};

// What one message showed: the text, the label it used, its font size and whether it closes by
// itself (a notice starts Timer2).
struct Mensagem {
    QString texto;
    QString tipo; // "aviso" (closes itself), "fixo" (main panel, waits) or "alerta" (large label)
    int fonte = 0;
};
} // namespace

class TestSave : public QObject {
    Q_OBJECT

    StationFixture fixture;
    QList<Mensagem> mensagens;
    TF_ClassificacaoFinal* atual = nullptr;
    int etiquetas = 0;
    std::function<void()> aoVer; // runs while each dialog is open, before it is answered

    void setup(const QStringList& statements)
    {
        for (const QString& sql : statements)
            fixture.plant().exec(sql);
    }

    // Reading a badge waits for F9 unless a test asks for the automatic save.
    std::unique_ptr<TF_ClassificacaoFinal> tela(int empresa, const QByteArray& estacaoTrabalho = "ESTACAO01")
    {
        auto form = fixture.openStation({.company = empresa, .workstation = estacaoTrabalho});
        atual = form.get();
        form->gravacao().imprimeEtiquetas = [this](const QString&, const QString&) { ++etiquetas; };
        return form;
    }

    // Answers every dialog with OK and notes what it showed.
    std::unique_ptr<ModalWatcher> observar()
    {
        mensagens.clear();
        fixture.sounds().played.clear();
        return std::make_unique<ModalWatcher>([this](QWidget* dialogo) {
            const ModalWatcher::Seen visto = ModalWatcher::describe(dialogo);
            Mensagem m;
            m.texto = visto.message;
            m.fonte = visto.fontSize;
            auto* painel = dialogo->findChild<QLabel*>(QStringLiteral("Panel1"));
            if (painel && painel->isHidden())
                m.tipo = QStringLiteral("alerta");
            else
                m.tipo =
                    atual && atual->Timer2()->isActive() ? QStringLiteral("aviso") : QStringLiteral("fixo");
            mensagens << m;
            if (aoVer)
                aoVer();
            ModalWatcher::accept(dialogo);
        });
    }

    QStringList textos() const
    {
        QStringList t;
        for (const Mensagem& m : mensagens)
            t << m.texto;
        return t;
    }

    // Reads the badge as Enter in the badge field does; the record waits in editing.
    void ler(TF_ClassificacaoFinal& form, const QString& cracha)
    {
        form.EditCracha->setText(cracha);
        form.LocalizaRegistroAbate();
    }

    // F9 with the badge in the field.
    void gravar(TF_ClassificacaoFinal& form, const QString& cracha = {})
    {
        if (!cracha.isEmpty())
            form.EditCracha->setText(cracha);
        form.B_GravaClick();
    }

    QString estado()
    {
        QStringList partes;
        for (const char* tabela : {"kolma_pec.registro_abate", "kolma_pec.carcaca_pesagem",
                                   "kolma_pec.historico_anomalia", "kolma_pec.registro_abate_ocorrencia"})
            partes << fixture.plant()
                          .scalar(QStringLiteral(
                                      "SELECT md5(string_agg(t::text, '|' ORDER BY t::text)) FROM %1 t")
                                      .arg(QLatin1String(tabela)))
                          .toString();
        return partes.join(QLatin1Char(','));
    }

    QString linha(const QString& sql) { return fixture.plant().scalar(sql).toString(); }

    // {hoje}/{ontem}: the label date of today/yesterday; {ontemTexto}: yesterday as dd/mm/yyyy.
    QString expandir(QString texto) const
    {
        const QString ontemTexto = fixture.yesterday().left(2) + QLatin1Char('/') +
                                   fixture.yesterday().mid(2, 2) + QLatin1Char('/') +
                                   fixture.yesterday().mid(4);
        return texto.replace(QStringLiteral("{hoje}"), fixture.today())
            .replace(QStringLiteral("{ontemTexto}"), ontemTexto)
            .replace(QStringLiteral("{ontem}"), fixture.yesterday());
    }

    // Puts a view in the place of a table that returns each of its rows twice, through
    // public.armadilha(): armed with a piece of a statement's text, the second row that statement
    // produces ends the station's session. Undone by the returned guard.
    auto envolver(const QString& tabela)
    {
        const QString real = tabela + QStringLiteral("_real");
        const QString nomeReal = real.section(QLatin1Char('.'), 1);
        fixture.plant().exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(tabela, nomeReal));
        fixture.plant().exec(
            QStringLiteral("CREATE VIEW %1 AS SELECT t.*, public.armadilha() armadilha FROM %2 t UNION ALL "
                           "SELECT t.*, public.armadilha() FROM %2 t")
                .arg(tabela, real));
        fixture.plant().exec(QStringLiteral("GRANT SELECT ON %1 TO kolma_user").arg(tabela));
        return qScopeGuard([this, tabela, nomeReal] {
            fixture.plant().exec(QStringLiteral("DELETE FROM public.teste_armadilha"));
            fixture.plant().exec(QStringLiteral("DROP VIEW %1").arg(tabela));
            fixture.plant().exec(QStringLiteral("ALTER TABLE %1_real RENAME TO %2")
                                     .arg(tabela, tabela.section(QLatin1Char('.'), 1)));
            Q_UNUSED(nomeReal);
        });
    }
    void armar(const QString& trecho)
    {
        fixture.plant().exec(
            QStringLiteral("INSERT INTO public.teste_armadilha (usuario, trecho) VALUES (:u, :t)"),
            {{QStringLiteral("u"), fixture.plant().operatorUser()}, {QStringLiteral("t"), trecho}});
    }

    QString registro(int id, const QString& colunas) { return fixture.record(id, colunas); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixture.initTestCase(kTabelas));
        // The trap of envolver(): counts the rows each statement of the station makes through it.
        fixture.plant().exec(
            QStringLiteral("CREATE TABLE public.teste_armadilha (usuario text, trecho text)"));
        fixture.plant().exec(QStringLiteral(
            "CREATE FUNCTION public.armadilha() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER AS $$ "
            "DECLARE n integer; BEGIN "
            "IF NOT EXISTS (SELECT 1 FROM public.teste_armadilha a WHERE a.usuario = session_user "
            "               AND strpos(upper(current_query()), upper(a.trecho)) > 0) THEN RETURN 0; END IF; "
            "IF current_setting('teste.instrucao', true) IS DISTINCT FROM statement_timestamp()::text THEN "
            "  PERFORM set_config('teste.instrucao', statement_timestamp()::text, false); "
            "  PERFORM set_config('teste.linhas', '0', false); END IF; "
            "n := current_setting('teste.linhas')::integer + 1; "
            "PERFORM set_config('teste.linhas', n::text, false); "
            "IF n >= 2 THEN PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); END IF; "
            "RETURN n; END $$"));
        fixture.plant().exec(QStringLiteral("GRANT EXECUTE ON FUNCTION public.armadilha() TO kolma_user"));
    }
    void init()
    {
        fixture.init();
        etiquetas = 0;
        mensagens.clear();
        // These saves are written for the plant with addressing (the demo may ship with it off).
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_end_class_final = 1"));
    }
    void cleanup()
    {
        atual = nullptr;
        aoVer = nullptr;
        fixture.cleanup();
    }
    void cleanupTestCase() { fixture.cleanupTestCase(); }

    // --- Successful saves -------------------------------------------------------------------

    void savesTheHalfInHand_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("cracha"); // {hoje}: today's label date
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("esperado");
        // Record 9: half A was the last classification, so half B is the one the order allows; it
        // finds the weighing half A linked.
        QTest::newRow("per-half plant, half B")
            << 1 << QStringLiteral("0109{hoje}B") << QStringLiteral("C01-T01") << 9
            << QStringLiteral("1|1|0|B|FIN|6|2|1|t|t|t");
        // Company 2 reads the badge alone: the whole carcass, the first free weighing of lot 201.
        QTest::newRow("whole-carcass plant") << 2 << QStringLiteral("0106") << QStringLiteral("F11-T01") << 36
                                             << QStringLiteral("1|0|0|AB|FIN|18|16|-|f|f|t");
    }
    void savesTheHalfInHand()
    {
        QFETCH(int, empresa);
        QFETCH(QString, cracha);
        QFETCH(QString, endereco);
        QFETCH(int, id);
        QFETCH(QString, esperado);
        auto form = tela(empresa);
        auto watcher = observar();
        form->DBEditEnderecamento->setText(endereco);
        gravar(*form, expandir(cracha));
        QCOMPARE(textos(), QStringList());
        QCOMPARE(
            registro(id,
                     QStringLiteral(
                         "classificado, classificado_banda_b, classificado_dif, ultima_banda_classificada, "
                         "ultimo_ponto_atualizado, id_carcaca_pesagem, "
                         "coalesce(id_endereco_almoxarifado::text, '-'), "
                         "coalesce(id_endereco_almoxarifado_b::text, '-'), "
                         "(usuario_class_banda_b IS NOT NULL), (data_class_banda_b IS NOT NULL), "
                         "coalesce(id_tipificacao_b, id_tipificacao) IS NOT NULL")),
            esperado);
        // The weighing carries the record's species and its weight class (MEDIO).
        QCOMPARE(
            linha(
                QStringLiteral(
                    "SELECT concat_ws('|', p.id_especie_gado = r.id_especie, c.descricao) FROM "
                    "kolma_pec.registro_abate r JOIN kolma_pec.carcaca_pesagem p USING "
                    "(id_carcaca_pesagem) JOIN kolma_pec.classificacao_pesagem c ON "
                    "c.id_classificacao_pesagem = p.id_classificacao_pesagem WHERE r.id_registro_abate = %1")
                    .arg(id)),
            QStringLiteral("t|MEDIO"));
        // One label job for the half, the screen reset, the confirmation sound.
        QCOMPARE(etiquetas, 1);
        QCOMPARE(form->EditCracha->text(), QString());
        QVERIFY(form->DBLookupComboBox1->isHidden());
        if (form->PlayerOKAtivo())
            QCOMPARE(fixture.sounds().played.value(0), form->PlayerOKArquivo());
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    // --- Refusals ----------------------------------------------------------------------------

    void refusals_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QString>("cracha"); // {hoje}, {ontem}: label dates
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("fonte");
        QTest::addColumn<bool>("cancelado"); // followed by "Operation aborted"

        const QString semOrdem = QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1");
        QTest::newRow("per-half plant, no band letter")
            << 1 << QStringList() << QStringLiteral("0110{hoje}") << QStringLiteral("C01-T01")
            << QStringLiteral(
                   "É necessário que a ultima posição(13) do código de barras seja A ou B da banda! ")
            << QStringLiteral("fixo") << 12 << false;
        QTest::newRow("whole-carcass plant, band letter")
            << 2
            << QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET metodo_identifica_animal_abate = "
                                          "'E' WHERE codigo_empresa = 2")}
            << QStringLiteral("0106{hoje}B") << QStringLiteral("F11-T01")
            << QStringLiteral("Código de Barras Inválido!") << QStringLiteral("fixo") << 0 << false;
        QTest::newRow("half already classified")
            << 1 << QStringList() << QStringLiteral("0101{hoje}A") << QStringLiteral("C01-T01")
            << QStringLiteral("Crachá inexistente ou Já foi Lido ! ") << QStringLiteral("aviso") << 0
            << false;
        QTest::newRow("label date unreadable")
            << 1 << QStringList() << QStringLiteral("011032132025A") << QStringLiteral("C01-T01")
            << QStringLiteral("Data inválida") << QStringLiteral("alerta") << 18 << false;
        QTest::newRow("label of another day")
            << 1 << QStringList() << QStringLiteral("0110{ontem}A") << QStringLiteral("C01-T01")
            << QStringLiteral("Data Etiqueta Inválida :{ontemTexto}") << QStringLiteral("aviso") << 0
            << false;
        QTest::newRow("automatic classification missing")
            << 1
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.parametros SET utiliza_class_auto_carcaca = 1 WHERE codigo_empresa = 1")}
            << QStringLiteral("0129{hoje}A") << QStringLiteral("C01-T01")
            << QStringLiteral("Classificação automática da banda A não informada !") << QStringLiteral("fixo")
            << 15 << false;
        QTest::newRow("half order: half B of the pending sequence first")
            << 1 << QStringList() << QStringLiteral("0110{hoje}A") << QStringLiteral("C01-T01")
            << QStringLiteral("Atenção! É necessário ler a Etiqueta Sequência 9 Banda \"B\"")
            << QStringLiteral("alerta") << 12 << false;
        QTest::newRow("half order: half A of this sequence first")
            << 1
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.registro_abate SET classificado_banda_b = 1, "
                   "data_class_banda_b = LOCALTIMESTAMP(0) WHERE id_registro_abate = 9")}
            << QStringLiteral("0110{hoje}B") << QStringLiteral("C01-T01")
            << QStringLiteral("Atenção! É necessário ler a Etiqueta da banda \"A\" desta Sequência de Abate")
            << QStringLiteral("alerta") << 12 << false;
        QTest::newRow("a value missing")
            << 1 << QStringList() << QStringLiteral("0109{hoje}B") << QString()
            << QStringLiteral("Informe Todas as Classificações !") << QStringLiteral("fixo") << 0 << true;
        QTest::newRow("DIF scale weighed it, another workstation")
            << 1
            << QStringList{semOrdem, QStringLiteral("INSERT INTO kolma_pcp.parametro_balanca "
                                                    "(id_parametro_balanca, codigo_empresa, "
                                                    "estacao, terminal_dif, porta_impressora_1) VALUES (99, "
                                                    "1, 'DIF02', 1, 'LPT1')")}
            << QStringLiteral("0110{hoje}A DIF02") << QStringLiteral("C01-T01")
            << QStringLiteral("Atenção! A Classificação deve ser feita pelo DIF ! ")
            << QStringLiteral("aviso") << 0 << true;
        QTest::newRow("the half's weight missing")
            << 1
            << QStringList{semOrdem,
                           QStringLiteral(
                               "UPDATE kolma_pec.carcaca_pesagem SET peso1 = 0 WHERE id_carcaca_pesagem = 7")}
            << QStringLiteral("0110{hoje}A") << QStringLiteral("C01-T01")
            << QStringLiteral("Atenção! Aguarde a pesagem da segunda banda ! ") << QStringLiteral("aviso")
            << 0 << true;
        QTest::newRow("weighed carcasses only, no weighing")
            << 1
            << QStringList{semOrdem,
                           QStringLiteral("UPDATE kolma_pec.parametros SET modo_classificacao_final = 2 "
                                          "WHERE codigo_empresa = 1"),
                           QStringLiteral("UPDATE kolma_pec.carcaca_pesagem SET local_pesagem_dif = 'D' "
                                          "WHERE id_lote_abate = 1")}
            << QStringLiteral("0110{hoje}A") << QStringLiteral("C01-T01")
            << QStringLiteral("Atenção! Aguarde a pesagem da carcaça ! ") << QStringLiteral("aviso") << 0
            << true;
    }
    void refusals()
    {
        QFETCH(int, empresa);
        QFETCH(QStringList, preparo);
        QFETCH(QString, cracha);
        QFETCH(QString, endereco);
        QFETCH(QString, mensagem);
        QFETCH(QString, tipo);
        QFETCH(int, fonte);
        QFETCH(bool, cancelado);
        setup(preparo);
        // "<badge> <workstation>" runs the save at another workstation.
        QByteArray estacaoTrabalho = "ESTACAO01";
        if (cracha.contains(QLatin1Char(' '))) {
            estacaoTrabalho = cracha.section(QLatin1Char(' '), 1).toLatin1();
            cracha = cracha.section(QLatin1Char(' '), 0, 0);
        }
        auto form = tela(empresa, estacaoTrabalho);
        const QString antes = estado();
        auto watcher = observar();
        form->DBEditEnderecamento->setText(endereco);
        gravar(*form, expandir(cracha));

        QVERIFY2(!mensagens.isEmpty(), "no message");
        QCOMPARE(mensagens.first().texto, expandir(mensagem));
        QCOMPARE(mensagens.first().tipo, tipo);
        if (fonte != 0)
            QCOMPARE(mensagens.first().fonte, fonte);
        if (cancelado) {
            QCOMPARE(mensagens.size(), 2);
            QCOMPARE(mensagens.at(1).texto, QStringLiteral("Operation aborted"));
            QCOMPARE(mensagens.at(1).tipo, QStringLiteral("alerta"));
            QCOMPARE(mensagens.at(1).fonte, 12);
        } else {
            QCOMPARE(mensagens.size(), 1);
        }
        QCOMPARE(estado(), antes);
        QCOMPARE(etiquetas, 0);
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    void ageNotAllowedForGender()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0 "
            "WHERE codigo_empresa = 1")});
        auto form = tela(1);
        auto watcher = observar();
        ler(*form, expandir(QStringLiteral("0110{hoje}A")));
        // The gender loses the band the list still offers.
        QVERIFY(form->estacao().listas.Q_Idade.localizar(QStringLiteral("ID_IDADE"), 4));
        const QString antes = estado();
        fixture.plant().exec(
            QStringLiteral("DELETE FROM kolma_pec.genero_idade WHERE id_idade = 4 AND id_genero = (SELECT "
                           "id_genero FROM kolma_pec.especie_gado WHERE id_especie_gado = 1)"));
        gravar(*form);
        QCOMPARE(textos(), (QStringList{QStringLiteral("Idade não permitida para o Gênero Informado! "),
                                        QStringLiteral("Operation aborted")}));
        QCOMPARE(mensagens.first().tipo, QStringLiteral("aviso"));
        QCOMPARE(estado(), antes);
        // The working copy was closed: the next save reads the record again.
        QVERIFY(!form->estacao().registro.aberto());
    }

    // --- Inspection-station flags -------------------------------------------------------------

    void difFlags_data()
    {
        QTest::addColumn<QByteArray>("estacaoTrabalho");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("esperado"); // classificado_dif | classificado_dif_banda_b

        QTest::newRow("normal station, half A")
            << QByteArray("ESTACAO01") << QStringLiteral("A") << QStringLiteral("0|0");
        QTest::newRow("normal station, half B clears the half-A flag")
            << QByteArray("ESTACAO01") << QStringLiteral("B") << QStringLiteral("0|0");
        QTest::newRow("DIF station, half A")
            << QByteArray("DIF01") << QStringLiteral("A") << QStringLiteral("1|0");
        QTest::newRow("DIF station, half B")
            << QByteArray("DIF01") << QStringLiteral("B") << QStringLiteral("1|1");
    }
    void difFlags()
    {
        QFETCH(QByteArray, estacaoTrabalho);
        QFETCH(QString, banda);
        QFETCH(QString, esperado);
        setup({QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                              "utiliza_end_class_final = 0 "
                              "WHERE codigo_empresa = 1"),
               // A flag already set shows what a band B save does to it.
               QStringLiteral(
                   "UPDATE kolma_pec.registro_abate SET classificado_dif = 1 WHERE id_registro_abate = 10")});
        auto form = tela(1, estacaoTrabalho);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0110") + fixture.today() + banda);
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(10, QStringLiteral("classificado_dif, classificado_dif_banda_b")), esperado);
    }

    // --- Document age and chronology -----------------------------------------------------------

    void documentAge_data()
    {
        QTest::addColumn<int>("meses");      // the document's age in months
        QTest::addColumn<int>("tolerancia"); // TOLERANCIA_MES
        QTest::addColumn<int>("anomalias");

        // Age band 3 (4 DENTES) covers 25 to 36 months.
        QTest::newRow("exactly the band's end") << 36 << 0 << 0;
        QTest::newRow("one month above") << 37 << 0 << 1;
        QTest::newRow("one month above, within tolerance") << 37 << 1 << 0;
    }
    void documentAge()
    {
        QFETCH(int, meses);
        QFETCH(int, tolerancia);
        QFETCH(int, anomalias);
        setup(
            {QStringLiteral(
                 "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = "
                 "0, "
                 "utiliza_tolerancia_descl_idade = 1, tolerancia_mes = %1 WHERE codigo_empresa = 1")
                 .arg(tolerancia),
             QStringLiteral("INSERT INTO kolma_pec.dia (id_dia, numero_dia, data_nascimento, id_idade) "
                            "VALUES (90, 'DIA90', CURRENT_DATE - interval '%1 months', 3)")
                 .arg(meses),
             QStringLiteral("UPDATE kolma_pec.registro_abate SET id_dia = 90 WHERE id_registro_abate = 10")});
        auto form = tela(1);
        auto watcher = observar();
        ler(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        QVERIFY(form->estacao().listas.Q_Idade.localizar(QStringLiteral("ID_IDADE"), 3));
        gravar(*form);
        QCOMPARE(textos(), QStringList());
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT count(*) FROM kolma_pec.historico_anomalia WHERE id_registro_abate "
                         "= 10 AND motivo_desclassificacao = 'I#D.I.A.' AND ponto_controle = 'FIN' "
                         "AND banda = 'A' AND resultado_classificacao = 'NE'"))
                     .toInt(),
                 anomalias);
        // The save goes on either way.
        QCOMPARE(registro(10, QStringLiteral("classificado, id_idade")), QStringLiteral("1|3"));
    }

    void chronology_data()
    {
        QTest::addColumn<int>("idadeRegistro");
        QTest::addColumn<int>("idadeEscolhida");
        QTest::addColumn<int>("anomalias");

        // The lot's eligibility (UE) takes 0 to 30 months; the band's upper end decides.
        QTest::newRow("6 DENTES (48) is out of range") << 2 << 4 << 1;
        QTest::newRow("2 DENTES (24) is within") << 3 << 2 << 0;
        QTest::newRow("same band as stored: rule skipped") << 4 << 4 << 0;
    }
    void chronology()
    {
        QFETCH(int, idadeRegistro);
        QFETCH(int, idadeEscolhida);
        QFETCH(int, anomalias);
        setup(
            {QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                            "utiliza_end_class_final = 0 "
                            "WHERE codigo_empresa = 1"),
             QStringLiteral("UPDATE kolma_pec.registro_abate SET id_idade = %1 WHERE id_registro_abate = 10")
                 .arg(idadeRegistro),
             // An older anomaly of the same reason is replaced, not doubled.
             QStringLiteral(
                 "INSERT INTO kolma_pec.historico_anomalia (id_registro_abate, resultado_classificacao, "
                 "motivo_desclassificacao, ponto_controle, banda) VALUES (10, 'NE', 'CRONO', 'CAL', 'A')")});
        auto form = tela(1);
        auto watcher = observar();
        ler(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        QVERIFY(form->estacao().listas.Q_Idade.localizar(QStringLiteral("ID_IDADE"), idadeEscolhida));
        gravar(*form);
        QCOMPARE(textos(), QStringList());
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT count(*) FROM kolma_pec.historico_anomalia WHERE id_registro_abate "
                         "= 10 AND motivo_desclassificacao = 'CRONO' AND ponto_controle = 'FIN'"))
                     .toInt(),
                 anomalias);
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT count(*) FROM kolma_pec.historico_anomalia WHERE id_registro_abate "
                         "= 10 AND motivo_desclassificacao = 'CRONO' AND ponto_controle = 'CAL'"))
                     .toInt(),
                 1 - anomalias);
    }

    // --- Weighing link, weight class, nomenclature ----------------------------------------------

    void weighingLink_data()
    {
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QStringList>("crachas"); // saved in turn: record 10 ("0110") halves
        QTest::addColumn<QString>("esperado");    // id_carcaca_pesagem of record 10
        QTest::addColumn<QString>("classe");      // weight class of that weighing

        QTest::newRow("lowest free id first") << QStringList() << QStringList{QStringLiteral("A")}
                                              << QStringLiteral("7") << QStringLiteral("MEDIO");
        QTest::newRow("taken or DIF-marked weighings are skipped")
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.carcaca_pesagem SET local_pesagem_dif = 'B' WHERE "
                   "id_carcaca_pesagem = 7")}
            << QStringList{QStringLiteral("A")} << QStringLiteral("8") << QStringLiteral("MEDIO");
        QTest::newRow("half B finds the weighing half A linked")
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.registro_abate SET classificado_banda_b = 1 WHERE "
                   "id_registro_abate = 9")}
            << QStringList{QStringLiteral("A"), QStringLiteral("B")} << QStringLiteral("7")
            << QStringLiteral("MEDIO");
        QTest::newRow("heavy carcass")
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.carcaca_pesagem SET peso1 = 160, peso2 = 150 WHERE "
                   "id_carcaca_pesagem = 7")}
            << QStringList{QStringLiteral("A")} << QStringLiteral("7") << QStringLiteral("PESADO");
        QTest::newRow("no active class keeps the weighing's own")
            << QStringList{QStringLiteral("UPDATE kolma_pec.classificacao_pesagem SET ativo = 0"),
                           QStringLiteral(
                               "UPDATE kolma_pec.carcaca_pesagem SET id_classificacao_pesagem = 1 WHERE "
                               "id_carcaca_pesagem = 7")}
            << QStringList{QStringLiteral("A")} << QStringLiteral("7") << QStringLiteral("LEVE");
    }
    void weighingLink()
    {
        QFETCH(QStringList, preparo);
        QFETCH(QStringList, crachas);
        QFETCH(QString, esperado);
        QFETCH(QString, classe);
        setup(QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                         "utiliza_end_class_final = 0 WHERE codigo_empresa = 1")}
              << preparo);
        auto form = tela(1);
        auto watcher = observar();
        for (const QString& banda : crachas) {
            ler(*form, QStringLiteral("0110") + fixture.today() + banda);
            // PRIME and 2 DENTES: with MEDIO that is nomenclature 1.
            QVERIFY(form->estacao().listas.Q_Qualidade.localizar(QStringLiteral("ID_QUALIDADE_CARCACA"), 1));
            QVERIFY(form->estacao().listas.Q_Idade.localizar(QStringLiteral("ID_IDADE"), 2));
            gravar(*form);
        }
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(10, QStringLiteral("id_carcaca_pesagem")), esperado);
        QCOMPARE(
            linha(QStringLiteral("SELECT c.descricao FROM kolma_pec.carcaca_pesagem p JOIN "
                                 "kolma_pec.classificacao_pesagem c USING (id_classificacao_pesagem) WHERE "
                                 "p.id_carcaca_pesagem = %1")
                      .arg(esperado)),
            classe);
        QCOMPARE(linha(QStringLiteral(
                           "SELECT concat_ws('|', id_especie_gado, id_qualidade_carcaca, id_idade) FROM "
                           "kolma_pec.carcaca_pesagem WHERE id_carcaca_pesagem = %1")
                           .arg(esperado)),
                 QStringLiteral("1|1|2"));
        QCOMPARE(registro(10, QStringLiteral("coalesce(id_nomenclatura_abate::text, '-')")),
                 classe == QLatin1String("MEDIO")    ? QStringLiteral("1")
                 : classe == QLatin1String("PESADO") ? QStringLiteral("2")
                                                     : QStringLiteral("-"));
    }

    // A record keeps the weighing it holds, whichever half comes first and however often a half is
    // reversed and read again; a weighing that received a classification keeps its record.
    void weighingStaysWithItsRecord_data()
    {
        QTest::addColumn<QStringList>("passos"); // "0110A" saved, "-10A" reversed
        QTest::addColumn<QString>("esperado");   // weighings of records 10 and 11

        QTest::newRow("half B, then half A")
            << QStringList{QStringLiteral("0110B"), QStringLiteral("0110A")} << QStringLiteral("7|-");
        QTest::newRow("half A, reversed, half A again")
            << QStringList{QStringLiteral("0110A"), QStringLiteral("-10A"), QStringLiteral("0110A")}
            << QStringLiteral("7|-");
        QTest::newRow("the next carcass after a reversal")
            << QStringList{QStringLiteral("0110A"), QStringLiteral("-10A"), QStringLiteral("0110A"),
                           QStringLiteral("0111A")}
            << QStringLiteral("7|8");
        QTest::newRow("half B reversed before half A")
            << QStringList{QStringLiteral("0110B"), QStringLiteral("-10B"),  QStringLiteral("0110B"),
                           QStringLiteral("0110A"), QStringLiteral("0111B"), QStringLiteral("0111A")}
            << QStringLiteral("7|8");
    }
    void weighingStaysWithItsRecord()
    {
        QFETCH(QStringList, passos);
        QFETCH(QString, esperado);
        setup({QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                              "utiliza_end_class_final = 0 WHERE codigo_empresa = 1")});
        const QString orfas = QStringLiteral(
            "SELECT count(*) FROM kolma_pec.carcaca_pesagem p WHERE p.id_especie_gado IS NOT NULL AND NOT "
            "EXISTS (SELECT 1 FROM kolma_pec.registro_abate r WHERE r.id_carcaca_pesagem = "
            "p.id_carcaca_pesagem)");
        const QString orfasAntes = linha(orfas);
        auto form = tela(1);
        auto watcher = observar();
        for (const QString& passo : passos) {
            if (passo.startsWith(QLatin1Char('-'))) {
                fixture.plant().exec(
                    QStringLiteral(
                        "SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(:r, :b)"),
                    {{QStringLiteral("r"), passo.mid(1, 2).toInt()}, {QStringLiteral("b"), passo.mid(3)}});
                continue;
            }
            ler(*form, passo.left(4) + fixture.today() + passo.mid(4));
            gravar(*form);
        }
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(10, QStringLiteral("coalesce(id_carcaca_pesagem::text, '-')")) + QLatin1Char('|') +
                     registro(11, QStringLiteral("coalesce(id_carcaca_pesagem::text, '-')")),
                 esperado);
        // Each weighing holds its own record's classification, and none was left without its record.
        QCOMPARE(linha(QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate r WHERE "
                                      "r.id_carcaca_pesagem IN (7, 8) AND (SELECT count(*) FROM "
                                      "kolma_pec.registro_abate o WHERE o.id_carcaca_pesagem = "
                                      "r.id_carcaca_pesagem) > 1")),
                 QStringLiteral("0"));
        QCOMPARE(linha(orfas), orfasAntes);
    }

    // --- Quality occurrences ------------------------------------------------------------------

    void occurrences_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<QString>("esperado"); // stored id:band, in id order

        QTest::newRow("half A stores every one under A")
            << 1 << QStringLiteral("0110{hoje}A") << QStringLiteral("1:A,2:A");
        QTest::newRow("half B stores every one under B")
            << 1 << QStringLiteral("0110{hoje}B") << QStringLiteral("1:B,2:B");
        QTest::newRow("whole carcass keeps each band")
            << 2 << QStringLiteral("0106") << QStringLiteral("1:A,2:B");
    }
    void occurrences()
    {
        QFETCH(int, empresa);
        QFETCH(QString, cracha);
        QFETCH(QString, esperado);
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0, "
            "utiliza_apontamento_ocorrencia = 1")});
        auto form = tela(empresa);
        auto watcher = observar();
        ler(*form, expandir(cracha));
        const auto adicionar = [&](const QString& banda, int linhaOcorrencia) {
            form->cmbBandaOcorrencia->setCurrentText(banda);
            Q_EMIT form->cmbBandaOcorrencia->activated(form->cmbBandaOcorrencia->currentIndex());
            form->cmbOcorrencia->setCurrentIndex(linhaOcorrencia);
            form->btnAdicionarOcorrencia->click();
        };
        adicionar(QStringLiteral("A"), 0);
        adicionar(QStringLiteral("B"), 1);
        // The same occurrence twice for one band is refused.
        adicionar(QStringLiteral("B"), 1);
        QCOMPARE(mensagens.size(), 1);
        QCOMPARE(mensagens.first().texto, QStringLiteral("Operação não permitida! Já adicionado a ocorrência "
                                                         "CONT para a banda B. Por favor verifique. "));
        QCOMPARE(mensagens.first().fonte, 10);
        QCOMPARE(form->grdOcorrencias->model()->rowCount(), 2);
        mensagens.clear();
        gravar(*form);
        QCOMPARE(textos(), QStringList());
        QCOMPARE(linha(QStringLiteral(
                           "SELECT string_agg(o.id_ocorrencia_qualidade || ':' || o.banda, ',' ORDER BY "
                           "o.id_ocorrencia_qualidade) FROM kolma_pec.registro_abate_ocorrencia o JOIN "
                           "kolma_pec.registro_abate r USING (id_registro_abate) WHERE r.codigo_empresa = %1 "
                           "AND r.cracha LIKE '%2%'")
                           .arg(empresa)
                           .arg(cracha.left(4))),
                 esperado);
        QCOMPARE(form->grdOcorrencias->model()->rowCount(), 0);
    }

    void occurrenceDeletionMode()
    {
        setup({QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_apontamento_ocorrencia = 1")});
        auto form = tela(1);
        auto watcher = observar();
        form->cmbOcorrencia->setCurrentIndex(0);
        form->btnAdicionarOcorrencia->click();
        form->ativaDesativaModoExclusaoOcorrencia(true);
        QVERIFY(!form->btnAdicionarOcorrencia->isEnabled());
        // In deletion mode an add removes; one that is not pending is told; either way the mode ends.
        form->adicionarOcorrencia();
        QCOMPARE(form->grdOcorrencias->model()->rowCount(), 0);
        QVERIFY(form->btnAdicionarOcorrencia->isEnabled());
        form->ativaDesativaModoExclusaoOcorrencia(true);
        form->adicionarOcorrencia();
        QCOMPARE(textos(), QStringList{QStringLiteral("Operação não permitida! Não localizado a Ocorrência "
                                                      "HEM para a banda A. Por favor verifique. ")});
        QVERIFY(!form->estacao().ModoExclusaoOcorrenciaAtivo);
    }

    // --- Automatic classification (mode 1) ----------------------------------------------------

    void automaticQualityFromTheRecord()
    {
        setup({QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                              "utiliza_end_class_final = 0, "
                              "utiliza_class_auto_carcaca = 1 WHERE codigo_empresa = 1"),
               QStringLiteral(
                   "UPDATE kolma_pec.registro_abate SET id_qualidade = 3, id_classificacao_auto = 2, "
                   "id_qualidade_b = 4, id_classificacao_auto_b = 1 WHERE id_registro_abate = 10")});
        auto form = tela(1);
        auto watcher = observar();
        ler(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("B"));
        // The list shows the record's half-B quality; the save stores the automatic one.
        QCOMPARE(form->estacao().listas.Q_Qualidade.valor(QStringLiteral("ID_QUALIDADE_CARCACA")).toInt(), 4);
        gravar(*form);
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(10, QStringLiteral("classificado_banda_b, id_qualidade_b")), QStringLiteral("1|1"));
    }

    // --- A row the database refuses -----------------------------------------------------------

    void refusedRowCommitsTheRest()
    {
        setup({QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                              "utiliza_end_class_final = 0 "
                              "WHERE codigo_empresa = 1"),
               QStringLiteral("ALTER TABLE kolma_pec.registro_abate ADD CONSTRAINT ck_teste_recusa CHECK "
                              "(id_registro_abate <> 10 OR classificado = 0) NOT VALID")});
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        fixture.plant().exec(
            QStringLiteral("ALTER TABLE kolma_pec.registro_abate DROP CONSTRAINT ck_teste_recusa"));
        QCOMPARE(mensagens.size(), 1);
        QVERIFY2(mensagens.first().texto.contains(QStringLiteral("ck_teste_recusa")),
                 qPrintable(mensagens.first().texto));
        QCOMPARE(mensagens.first().tipo, QStringLiteral("aviso"));
        QCOMPARE(mensagens.first().fonte, 10);
        QCOMPARE(registro(10, QStringLiteral("classificado, coalesce(id_carcaca_pesagem::text, '-')")),
                 QStringLiteral("0|-"));
        // The weighing update of the same save stands; no labels.
        QCOMPARE(linha(QStringLiteral(
                     "SELECT id_especie_gado FROM kolma_pec.carcaca_pesagem WHERE id_carcaca_pesagem = 7")),
                 QStringLiteral("1"));
        QCOMPARE(etiquetas, 0);
        QVERIFY(form->estacao().vErro);
    }

    // --- Two stations on one half ---------------------------------------------------------------

    void racingStationsClassifyOnce()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0, "
            "utiliza_apontamento_ocorrencia = 1 WHERE codigo_empresa = 1")});
        auto form = tela(1);
        auto watcher = observar();
        ler(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        form->cmbOcorrencia->setCurrentIndex(0);
        form->adicionarOcorrencia();

        // The other station has classified the half and holds the row until it commits.
        const QByteArray info = (fixture.plant().serverName() + QStringLiteral(" user=") +
                                 qEnvironmentVariable("PGUSER", QStringLiteral("postgres")))
                                    .toUtf8();
        std::atomic<int> fase{0};
        std::thread outra([&] {
            PGconn* c = PQconnectdb(info.constData());
            PQclear(PQexec(c, "BEGIN"));
            PQclear(PQexec(c, "UPDATE kolma_pec.registro_abate SET classificado = 1, id_qualidade = 4, "
                              "ultima_banda_classificada = 'A' WHERE id_registro_abate = 10"));
            fase = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            PQclear(PQexec(c, "COMMIT"));
            PQfinish(c);
            fase = 2;
        });
        while (fase == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The notice is read with the record free: the station saving half B never waits on it.
        bool livreNoAviso = false;
        aoVer = [&] { livreNoAviso = fixture.recordsFree({10}); };
        gravar(*form);
        outra.join();
        QVERIFY(livreNoAviso);

        QCOMPARE(textos(), QStringList{GravacaoClassificacao::mensagemClassificadaPorOutraEstacao()});
        QCOMPARE(mensagens.first().tipo, QStringLiteral("aviso"));
        QVERIFY(form->gravacao().recusadoPorOutraEstacao());
        // Exactly the other station's classification stands: no weighing taken, no labels.
        QCOMPARE(registro(10, QStringLiteral(
                                  "classificado, id_qualidade, coalesce(id_carcaca_pesagem::text, '-')")),
                 QStringLiteral("1|4|-"));
        QCOMPARE(linha(QStringLiteral(
                     "SELECT coalesce(id_especie_gado::text, '-') FROM kolma_pec.carcaca_pesagem WHERE "
                     "id_carcaca_pesagem = 7")),
                 QStringLiteral("-"));
        // Nor its occurrences.
        QCOMPARE(
            linha(QStringLiteral(
                "SELECT count(*) FROM kolma_pec.registro_abate_ocorrencia WHERE id_registro_abate = 10")),
            QStringLiteral("0"));
        QCOMPARE(etiquetas, 0);
    }

    // --- The session lost in the middle of a save ------------------------------------------------

    void lostSessionRollsBack()
    {
        setup(
            {QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                            "utiliza_end_class_final = 0, "
                            "utiliza_apontamento_ocorrencia = 1 WHERE codigo_empresa = 1"),
             // The station's own backend dies while the save writes its occurrences, after the
             // weighing update and the record update went out.
             QStringLiteral(
                 "CREATE FUNCTION public.derruba_sessao() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                 "AS $$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); "
                 "RETURN NEW; END $$"),
             QStringLiteral(
                 "CREATE TRIGGER trg_derruba BEFORE INSERT ON kolma_pec.registro_abate_ocorrencia FOR EACH "
                 "ROW EXECUTE FUNCTION public.derruba_sessao()")});
        auto form = tela(1);
        const QString antes = estado();
        auto watcher = observar();
        ler(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        form->cmbOcorrencia->setCurrentIndex(0);
        form->adicionarOcorrencia();
        gravar(*form);
        fixture.plant().exec(
            QStringLiteral("DROP TRIGGER trg_derruba ON kolma_pec.registro_abate_ocorrencia"));
        fixture.plant().exec(QStringLiteral("DROP FUNCTION public.derruba_sessao()"));

        QCOMPARE(mensagens.size(), 1);
        QVERIFY2(
            mensagens.first().texto.startsWith(QStringLiteral("A conexão com o banco de dados foi perdida")),
            qPrintable(mensagens.first().texto));
        QCOMPARE(mensagens.first().tipo, QStringLiteral("alerta"));
        QCOMPARE(estado(), antes);
        QCOMPARE(etiquetas, 0);

        // The next save reconnects and classifies the half.
        mensagens.clear();
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(10, QStringLiteral("classificado, id_carcaca_pesagem")), QStringLiteral("1|7"));
        QCOMPARE(etiquetas, 1);
    }

    // The session ends right after the commit, while the hand-off's check runs: the half stands,
    // the labels print (on a new session), the operator is told the half was saved and what did
    // not happen, and the screen is ready for the next badge.
    void sessionLostAfterTheCommit()
    {
        setup({QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                              "utiliza_end_class_final = 0 WHERE codigo_empresa = 1")});
        auto form = tela(1);
        Connection& c = form->estacao().conexao();
        form->gravacao().enviaRastreabilidade = [&] {
            const QVariant pid = Query(c, QStringLiteral("SELECT pg_backend_pid()")).scalar();
            fixture.plant().exec(QStringLiteral("SELECT pg_terminate_backend(:p)"),
                                 {{QStringLiteral("p"), pid}});
            // Gone before the check's statement goes out.
            for (int i = 0; i < 250 && fixture.plant()
                                               .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                                      "WHERE pid = :p"),
                                                       {{QStringLiteral("p"), pid}})
                                               .toInt() > 0;
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Query(c, QStringLiteral("SELECT 1")).exec();
        };
        QString lidoNaEtiqueta;
        form->gravacao().imprimeEtiquetas = [&](const QString& banda, const QString&) {
            // The label job reads the half's data.
            lidoNaEtiqueta =
                banda + Query(c, QStringLiteral("SELECT classificado FROM kolma_pec.registro_abate "
                                                "WHERE id_registro_abate = 10"))
                            .scalar()
                            .toString();
        };
        auto watcher = observar();
        ler(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        gravar(*form);

        QCOMPARE(mensagens.size(), 1);
        QVERIFY2(mensagens.first().texto.startsWith(GravacaoClassificacao::mensagemGravadaSem({})) &&
                     mensagens.first().texto.contains(DbError::connectionLostText()),
                 qPrintable(mensagens.first().texto));
        QCOMPARE(mensagens.first().tipo, QStringLiteral("alerta"));
        QCOMPARE(lidoNaEtiqueta, QStringLiteral("A1"));
        QCOMPARE(registro(10, QStringLiteral("classificado, id_carcaca_pesagem")), QStringLiteral("1|7"));
        QCOMPARE(form->EditCracha->text(), QString());
        QVERIFY(!c.inTransaction());
    }

    void lostWhileRowsStreamRollsBack_data()
    {
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QString>("tabela"); // the table whose rows end the session
        QTest::addColumn<QString>("trecho"); // in the text of the statement that reads them
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<int>("idade"); // the age band chosen (with quality PRIME), 0: as shown
        QTest::addColumn<int>("id");

        const QString semOrdem =
            QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                           "utiliza_end_class_final = 0, utiliza_apontamento_ocorrencia = 1");
        const QString comOrdem =
            QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_end_class_final = 0, "
                           "utiliza_apontamento_ocorrencia = 1");
        // The first step in the transaction: the half-order rule reads the classified list.
        QTest::newRow("half-order list")
            << QStringList{comOrdem} << QStringLiteral("kolma_pec.destino_abate")
            << QStringLiteral("HORA_CLASSIFICACAO") << QStringLiteral("0109{hoje}B") << 0 << 9;
        // The record validation's age and gender check reads every row of the gender's ages.
        QTest::newRow("age and gender check, every row read")
            << QStringList{semOrdem} << QStringLiteral("kolma_pec.genero_idade")
            << QStringLiteral("SELECT DISTINCT X.ID_GENERO") << QStringLiteral("0110{hoje}A") << 0 << 10;
        // The document age rule reads every anomaly of the record, after the lock.
        QTest::newRow("anomaly history, every row read")
            << QStringList{semOrdem,
                           QStringLiteral("UPDATE kolma_pec.destino_abate_motivo SET desclassifica = 0 WHERE "
                                          "motivo_desclassificacao = 'I#D.I.A.'"),
                           QStringLiteral(
                               "INSERT INTO kolma_pec.dia (id_dia, numero_dia, data_nascimento, id_idade) "
                               "VALUES (90, 'DIA90', CURRENT_DATE - interval '40 months', 4)"),
                           QStringLiteral("UPDATE kolma_pec.registro_abate SET id_dia = 90 WHERE "
                                          "id_registro_abate = 10"),
                           QStringLiteral(
                               "INSERT INTO kolma_pec.historico_anomalia (id_registro_abate, "
                               "resultado_classificacao, motivo_desclassificacao, ponto_controle, banda) "
                               "VALUES (10, 'NE', 'HEMATOMA', 'CAL', 'A')")}
            << QStringLiteral("kolma_pec.historico_anomalia")
            << QStringLiteral("FROM KOLMA_PEC.HISTORICO_ANOMALIA") << QStringLiteral("0110{hoje}A") << 3
            << 10;
        // After the weighing update: the slaughter nomenclature of the chosen values (MEDIO weight,
        // PRIME, 2 DENTES).
        QTest::newRow("nomenclature after the weighing update, first row kept")
            << QStringList{semOrdem} << QStringLiteral("kolma_pec.nomenclatura_abate")
            << QStringLiteral("from kolma_pec.nomenclatura_abate") << QStringLiteral("0110{hoje}A") << 2
            << 10;
    }
    void lostWhileRowsStreamRollsBack()
    {
        QFETCH(QStringList, preparo);
        QFETCH(QString, tabela);
        QFETCH(QString, trecho);
        QFETCH(QString, cracha);
        QFETCH(int, idade);
        QFETCH(int, id);
        setup(preparo);
        auto form = tela(1);
        auto watcher = observar();
        const QString antes = estado();
        QString depois;
        {
            auto desfaz = envolver(tabela);
            ler(*form, expandir(cracha));
            if (idade != 0) {
                QVERIFY(form->estacao().listas.Q_Idade.localizar(QStringLiteral("ID_IDADE"), idade));
                QVERIFY(
                    form->estacao().listas.Q_Qualidade.localizar(QStringLiteral("ID_QUALIDADE_CARCACA"), 1));
            }
            form->cmbOcorrencia->setCurrentIndex(0);
            form->adicionarOcorrencia();
            armar(trecho);
            gravar(*form);
        }
        depois = estado();

        QCOMPARE(textos(), QStringList{GravacaoClassificacao::mensagemConexaoPerdida()});
        QCOMPARE(mensagens.first().tipo, QStringLiteral("alerta"));
        QCOMPARE(mensagens.first().fonte, 12);
        // Nothing of the save stands: record, anomalies, weighing, occurrences.
        QCOMPARE(depois, antes);
        QCOMPARE(etiquetas, 0);
        QVERIFY(!form->estacao().conexao().inTransaction());

        // The next save opens a new session and classifies the half.
        mensagens.clear();
        gravar(*form, expandir(cracha));
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(id, cracha.endsWith(QLatin1Char('B')) ? QStringLiteral("classificado_banda_b")
                                                                : QStringLiteral("classificado")),
                 QStringLiteral("1"));
    }

    void serverRefusingSessionsIsALostConnection()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0")});
        auto form = tela(1);
        auto watcher = observar();
        const QString antes = estado();
        const QString cracha = QStringLiteral("0110") + fixture.today() + QStringLiteral("A");
        // The server ends the station's session and takes no new one (as while it shuts down).
        // Only the screen's own: the hand-off sender may be opening its sessions just now, and a
        // session cut in the middle of its opening has Qt's driver warn on the sender's thread.
        fixture.plant().exec(
            QStringLiteral("SELECT pg_terminate_backend(:pid)"),
            {{QStringLiteral("pid"), PQbackendPID(form->estacao().conexao().pgConnection())}});
        fixture.plant().exec(
            QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 0").arg(fixture.plant().operatorUser()));
        auto reabre = qScopeGuard([this] {
            fixture.plant().exec(
                QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT -1").arg(fixture.plant().operatorUser()));
        });
        gravar(*form, cracha); // finds the session gone
        // The server's reason goes to the log only.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^new database session failed: ")));
        gravar(*form, cracha); // cannot open another
        QCOMPARE(textos(), (QStringList{GravacaoClassificacao::mensagemConexaoPerdida(),
                                        GravacaoClassificacao::mensagemConexaoPerdida()}));
        reabre.dismiss();
        fixture.plant().exec(
            QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT -1").arg(fixture.plant().operatorUser()));
        QCOMPARE(estado(), antes);
        mensagens.clear();
        gravar(*form, cracha);
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(10, QStringLiteral("classificado")), QStringLiteral("1"));
    }

    void recordDeletedAfterTheLookup()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, utiliza_end_class_final = 0, "
            "utiliza_apontamento_ocorrencia = 1")});
        auto form = tela(1);
        auto watcher = observar();
        ler(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        form->cmbOcorrencia->setCurrentIndex(0);
        form->adicionarOcorrencia();
        fixture.plant().exec(
            QStringLiteral("DELETE FROM kolma_pec.registro_abate WHERE id_registro_abate = 10"));
        const QString antes = estado();
        gravar(*form);
        QCOMPARE(textos(), QStringList{GravacaoClassificacao::mensagemRegistroExcluido()});
        QCOMPARE(mensagens.first().tipo, QStringLiteral("alerta"));
        QCOMPARE(estado(), antes);
        QCOMPARE(etiquetas, 0);
        QVERIFY(!form->gravacao().recusadoPorOutraEstacao());
    }

    // Reading half A and then half B within one second, carcass after carcass: the newest row of
    // the classified list is always the half saved last, so the half order never blocks the line.
    void bothHalvesWithinOneSecond()
    {
        setup(
            {QStringLiteral(
                 "UPDATE kolma_pec.parametros SET utiliza_end_class_final = 0 WHERE codigo_empresa = 1"),
             // Not weighed yet: every half saved here stays in the classified list.
             QStringLiteral(
                 "UPDATE kolma_pec.carcaca_pesagem SET local_pesagem_dif = 'D' WHERE codigo_empresa = 1 AND "
                 "data_abate = CURRENT_DATE AND id_carcaca_pesagem NOT IN (SELECT id_carcaca_pesagem FROM "
                 "kolma_pec.registro_abate WHERE id_carcaca_pesagem IS NOT NULL)")});
        auto form = tela(1);
        auto watcher = observar();
        // Half B of the pending sequence 9 first, as the order asks.
        gravar(*form, QStringLiteral("0109") + fixture.today() + QStringLiteral("B"));
        QCOMPARE(textos(), QStringList());
        for (int sequencia = 10; sequencia <= 17; ++sequencia) {
            // Half A starts past the middle of a second (where rounding would move it to the next).
            QVERIFY(QTest::qWaitFor(
                [] { return QTime::currentTime().msec() >= 500 && QTime::currentTime().msec() < 600; },
                2000));
            const QString cracha =
                QStringLiteral("%1%2").arg(100 + sequencia, 4, 10, QLatin1Char('0')).arg(fixture.today());
            gravar(*form, cracha + QStringLiteral("A"));
            gravar(*form, cracha + QStringLiteral("B"));
            QCOMPARE(textos().join(QLatin1Char('|')), QString());
            QCOMPARE(registro(sequencia, QStringLiteral("classificado, classificado_banda_b, "
                                                        "data_classificacao <= data_class_banda_b")),
                     QStringLiteral("1|1|t"));
        }
        // Never a time that has not come yet.
        QCOMPARE(
            linha(QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate WHERE data_classificacao > "
                                 "LOCALTIMESTAMP OR data_class_banda_b > LOCALTIMESTAMP")),
            QStringLiteral("0"));
    }

    // Halves read back to back do not wait for the progress lists: they follow once the line
    // pauses, once for all the saves before the pause.
    void progressListsFollowOnceTheLinePauses()
    {
        setup(
            {QStringLiteral(
                 "UPDATE kolma_pec.parametros SET utiliza_end_class_final = 0 WHERE codigo_empresa = 1"),
             // Not weighed yet: the halves saved here stay in the classified list.
             QStringLiteral(
                 "UPDATE kolma_pec.carcaca_pesagem SET local_pesagem_dif = 'D' WHERE codigo_empresa = 1 AND "
                 "data_abate = CURRENT_DATE AND id_carcaca_pesagem NOT IN (SELECT id_carcaca_pesagem FROM "
                 "kolma_pec.registro_abate WHERE id_carcaca_pesagem IS NOT NULL)")});
        auto form = tela(1);
        auto watcher = observar();
        ListasProgresso& progresso = form->estacao().progresso;
        QSignalSpy reaberturas(&progresso.Q_UltimaClassificacao, &ListaDados::reaberta);
        const QString antes = form->lblUltimaSequencia->text();
        gravar(*form, QStringLiteral("0109") + fixture.today() + QStringLiteral("B"));
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        QCOMPARE(textos(), QStringList());
        QCOMPARE(registro(10, QStringLiteral("classificado")), QStringLiteral("1"));
        QCOMPARE(form->lblUltimaSequencia->text(), antes);
        QCOMPARE(reaberturas.count(), 0);

        QTRY_COMPARE(form->lblUltimaSequencia->text(), QStringLiteral("10"));
        const ListaDados& classificadas = progresso.Q_CarcacasClassificadas;
        QCOMPARE(classificadas.valor(0, QStringLiteral("SEQUENCIA_ABATE")).toString() +
                     classificadas.valor(0, QStringLiteral("BANDA")).toString(),
                 QStringLiteral("10A"));
        QTest::qWait(2 * ListasProgresso::kPausaLinha);
        QCOMPARE(reaberturas.count(), 1);
    }

    // --- Nothing to save ----------------------------------------------------------------------

    void emptyBadgeWithoutRecordDoesNothing()
    {
        auto form = tela(1);
        auto watcher = observar();
        const QString antes = estado();
        form->EditCracha->clear();
        form->B_GravaClick();
        QCOMPARE(textos(), QStringList());
        QCOMPARE(fixture.sounds().played.size(), 0);
        QCOMPARE(estado(), antes);
    }
};

QTEST_MAIN(TestSave)
#include "tst_save.moc"
