// Cold-chamber addressing on the test plant: the address rules and their messages, the address
// list and the chamber panel, the capacity refusal, the chamber destination check with the
// reasons dialog, the reversal, the notice timer that must not answer a question, and many
// stations storing into the last free place at once. Real PostgreSQL, real widgets offscreen.
#include "addressing/ComboMarcacao.h"
#include "addressing/DestinoCamara.h"
#include "addressing/Enderecamento.h"
#include "addressing/EstornoClassificacao.h"
#include "addressing/MotivosDesclassificacao.h"
#include "addressing/TF_ClassificacaoFinalMotivo.h"
#include "addressing/TelaEnderecamento.h"
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "forms/TF_Mensagem7.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/screen/EnderecamentoEstacao.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "support/ModalWatcher.h"
#include "support/StationFixture.h"
#include "support/TestPlant.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <latch>
#include <libpq-fe.h>
#include <memory>
#include <thread>
#include <vector>

namespace {
// cleanup() puts back the tables in this list and no others. A test that changes a further table
// has to add it here, or its rows reach the tests that run later.
const QStringList kTabelas =
    StationFixture::saveTables() + QStringList{QStringLiteral("kolma_mat.camara"),
                                               QStringLiteral("kolma_mat.endereco_almoxarifado"),
                                               QStringLiteral("kolma_pec.historico_abertura_camara"),
                                               QStringLiteral("kolma_pec.especie_gado"),
                                               QStringLiteral("kolma_pec.destino_abate_motivo"),
                                               QStringLiteral("kolma_pec.destino_abate"),
                                               QStringLiteral("kolma_pec.motivo_desclassificacao")};

// Records what addressing shows; answers questions from a queue (default yes).
class TelaGravada : public TelaEnderecamento {
public:
    // Each text is stored with a prefix for the way it was shown: an alert of size 12 becomes
    // "alerta12:" plus the text. A comparison therefore checks the kind of notice as well as its
    // words.
    QStringList mensagens;
    QList<bool> respostas;
    void avisoPainel(const QString& t) override { mensagens << QStringLiteral("painel:") + t; }
    void avisoRotulo(const QString& t) override { mensagens << QStringLiteral("rotulo:") + t; }
    void alerta(const QString& t, int tamanho) override
    {
        mensagens << QStringLiteral("alerta%1:").arg(tamanho) + t;
    }
    bool confirmar(const QString& t) override
    {
        mensagens << QStringLiteral("pergunta:") + t;
        return respostas.isEmpty() ? true : respostas.takeFirst();
    }
    void erro(const QString& t) override { mensagens << QStringLiteral("erro:") + t; }
    bool motivosDesclassificacao(MotivosDesclassificacao&) override { return false; }
    bool campoEnderecoVisivel() const override { return true; }
    QString textoEndereco() const override { return {}; }
    bool listaEnderecoVisivel() const override { return true; }
    void focarCampoEndereco() override {}
    void focarListaEndereco() override {}
};
} // namespace

// A test prepares rows with setup(), then drives either Enderecamento alone, with TelaGravada as
// its screen, or the real station screen from tela(), and compares rows read back with linha(). Qt
// Test runs the slots in the order they are declared and feeds each test from the slot of the same
// name ending in _data. init() and cleanup() run around every data row, so each row starts from
// the kept tables again.
class TestAddressing : public QObject {
    Q_OBJECT

    StationFixture fixture;
    QStringList vistos; // texts of the dialogs seen, in order

    // The statements run in the given order on the administrator's session, not the station's, so
    // the station meets them as changes made by somebody else.
    void setup(const QStringList& statements)
    {
        for (const QString& sql : statements)
            fixture.plant().exec(sql);
    }
    QString linha(const QString& sql) { return fixture.plant().scalar(sql).toString(); }

    // Opens the station screen for a company and workstation, with the fixture's other defaults: a
    // fake reader, and reading a badge waits for F9. The tests look the badge up themselves by
    // calling LocalizaRegistroAbate().
    std::unique_ptr<TF_ClassificacaoFinal> tela(int empresa, const QByteArray& estacaoTrabalho = "ESTACAO01")
    {
        auto form = fixture.openStation({.company = empresa, .workstation = estacaoTrabalho});
        // Stopped so that the timer cannot fire in the middle of a test; the list of classified
        // halves then changes only through what the test does.
        form->estacao().progresso.TimerClassificados.stop();
        // An empty function takes the place of label printing, so a save ends without a printer.
        form->gravacao().imprimeEtiquetas = [](const QString&, const QString&) {};
        return form;
    }

    // Every dialog's visible texts are noted; the handler answers it (OK by default).
    std::unique_ptr<ModalWatcher> observar(std::function<void(QWidget*)> responder = {})
    {
        // Texts seen by an earlier watcher are dropped, so vistos holds what appeared since the
        // latest call. Dialogs shown while tela() opens the screen are not in it when observar()
        // is called after that.
        vistos.clear();
        return std::make_unique<ModalWatcher>([this, responder = std::move(responder)](QWidget* dialogo) {
            const ModalWatcher::Seen visto = ModalWatcher::describe(dialogo);
            // The reasons dialog is noted under a fixed mark, as the tests look at its list rather
            // than at a message.
            vistos << (dialogo->objectName() == QLatin1String("F_ClassificacaoFinalMotivo")
                           ? QStringLiteral("[motivos]")
                           : visto.message);
            if (responder)
                responder(dialogo);
            else
                ModalWatcher::accept(dialogo);
        });
    }

    // Plays one save as the operator does it: badge, lookup, address, then the save button. A null
    // endereco leaves the address the screen already shows. Moving the list with localizar()
    // chooses a row, while typing leaves only a text, and the tests rely on that difference.
    void gravar(TF_ClassificacaoFinal& form, const QString& cracha, const QString& endereco)
    {
        form.EditCracha->setText(cracha);
        form.LocalizaRegistroAbate();
        // The operator picks the address in the list; a text no row has is typed into the field.
        if (!endereco.isNull() &&
            !form.enderecamento().enderecamento().Q_Endereco.localizar(QStringLiteral("DESCRICAO"), endereco))
            form.DBEditEnderecamento->setText(endereco);
        form.B_GravaClick();
    }

    // Reads how a record is stored, in the order classified A, classified B, address A, address B.
    // "1|0|7|-" means that half A is classified at address 7 and half B is neither classified nor
    // addressed. The coalesce writes "-" for a null, which concat_ws would otherwise drop and so
    // shift the columns.
    QString enderecos(int id)
    {
        return linha(
            QStringLiteral("SELECT concat_ws('|', classificado, classificado_banda_b, "
                           "coalesce(id_endereco_almoxarifado::text, '-'), "
                           "coalesce(id_endereco_almoxarifado_b::text, '-')) FROM kolma_pec.registro_abate "
                           "WHERE id_registro_abate = %1")
                .arg(id));
    }

    // A station of its own, widget-free, on its own session opened as the module opens it (the
    // role password checked against the plant's hash, SET ROLE, session settings): what another
    // workstation runs.
    std::unique_ptr<TGlobal_Library> sessao(const QString& nome)
    {
        // The threads that play other stations each call this themselves, so each one works on a
        // connection of its own. Unlike TestPlant::openLibrary(), nothing here makes the new
        // object the Global_Library, which stays the fixture's.
        auto l = std::make_unique<TGlobal_Library>(nome);
        Connection& c = l->DBXConnection;
        c.setDatabase(fixture.plant().serverName());
        c.setUserName(fixture.plant().operatorUser());
        c.setPassword(fixture.plant().operatorPassword());
        c.setParam(QStringLiteral("DEFAULT COMPANY"),
                   QStringLiteral("2")); // the records stored are company 2's
        c.open();
        return l;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixture.initTestCase());
        // Company 1's stations check the chamber's destination here (the demo leaves it off).
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_destino_camara = 1 WHERE codigo_empresa = 1"));
        // Copied after the update above, so the rows that cleanup() puts back have the destination
        // check switched on too. The fixture was started without tables, so none of these has been
        // copied before.
        fixture.plant().keepTables(kTabelas);
    }
    void init() { fixture.init(); }
    void cleanup() { fixture.cleanup(); }
    void cleanupTestCase() { fixture.cleanupTestCase(); }

    // --- The address rules ---------------------------------------------------------------------

    void addressRules_data()
    {
        // A row gives the statements to run first, the address, the species to store and the
        // single message expected. Its prefix, "painel:" or "rotulo:", also fixes which kind of
        // notice the rule uses.
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<int>("endereco");
        QTest::addColumn<int>("especie");
        QTest::addColumn<QString>("esperado"); // empty: accepted

        QTest::newRow("inactive address")
            << QStringList() << 13 << 1
            << QStringLiteral("painel:Operação não permitida! Endereço não localizado ou "
                              "não disponível!");
        QTest::newRow("pallets") << QStringList() << 9 << 1
                                 << QStringLiteral(
                                        "rotulo:Não é permitido endereçar Peças em Endereços configurados\r "
                                        "para Armazenar Pallets! Por favor, verifique!");
        QTest::newRow("null storage mode reads as pieces") << QStringList() << 3 << 1 << QString();
        // Record 5 hangs there classified and not weighed yet: the piece the address holds.
        QTest::newRow("single address holding one piece, not allocated")
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = 11, "
                   "id_endereco_almoxarifado_b = 11, id_carcaca_pesagem = NULL WHERE id_registro_abate = 5")}
            << 11 << 1
            << QStringLiteral(
                   "rotulo:Operação não permitida! O Endereço \"C03-U01\" é do tipo Único e já existe um "
                   "Peças endereçado!");
        QTest::newRow("single address allocated")
            << QStringList() << 12 << 1
            << QStringLiteral("painel:Operação não permitida! Endereço já alocado!");
        // Ten carcasses of twenty halves (classified, not weighed) fill ten positions.
        QTest::newRow("collective address with 10 positions and 10 pieces")
            << QStringList{QStringLiteral(
                               "UPDATE kolma_mat.endereco_almoxarifado SET numero_posicoes = 10 WHERE "
                               "id_endereco_almoxarifado = 4"),
                           QStringLiteral(
                               "UPDATE kolma_pec.registro_abate SET classificado = 1, classificado_banda_b = "
                               "1, "
                               "id_endereco_almoxarifado = 4, id_endereco_almoxarifado_b = 4 WHERE "
                               "id_registro_abate BETWEEN 16 AND 25")}
            << 4 << 1
            << QStringLiteral(
                   "rotulo:Operação não permitida! O Endereço \"C01-T04\" é do tipo Coletivo com Capacidade "
                   "para 10 Peças, e já existem 10 Peças endereçadas!");
        // A null position count is read as 0. With 0 pieces stored the address already counts as
        // full, 0 of 0, so a collective address without a count takes nothing.
        QTest::newRow("collective address without a position count")
            << QStringList{QStringLiteral(
                   "UPDATE kolma_mat.endereco_almoxarifado SET numero_posicoes = NULL WHERE "
                   "id_endereco_almoxarifado = 3")}
            << 3 << 1
            << QStringLiteral(
                   "rotulo:Operação não permitida! O Endereço \"C01-T03\" é do tipo Coletivo com Capacidade "
                   "para 0 Peças, e já existem 0 Peças endereçadas!");
        QTest::newRow("blocked") << QStringList() << 10 << 1
                                 << QStringLiteral(
                                        "rotulo:Endereço não pode ser utilizado porque ele está bloqueado "
                                        "\rpelo Motivo: \"MANUTENCAO DO TRILHO\" !");
        QTest::newRow("one product only, holding another")
            << QStringList() << 8 << 1
            << QStringLiteral(
                   "rotulo:Já existem 1 Peças do Produto 10020 - CARCACA BOVINA FEMEA\r  endereçadas neste "
                   "endereço, e não é permitido misturar Produtos! Por favor, verifique!");
        // This row and its neighbours use address 8, which holds one piece of product 10020.
        // Species 1 is another product and is refused, species 2 is the same product and is
        // accepted, and species 1 is accepted once the address allows mixing.
        QTest::newRow("one product only, the same product") << QStringList() << 8 << 2 << QString();
        QTest::newRow("mixing allowed")
            << QStringList{QStringLiteral(
                   "UPDATE kolma_mat.endereco_almoxarifado SET permite_misturar_produtos = 1 WHERE "
                   "id_endereco_almoxarifado = 8")}
            << 8 << 1 << QString();
        QTest::newRow("species without a product")
            << QStringList() << 7 << 5
            << QStringLiteral("rotulo:Produto não parametrizado na Espécie de Gado "
                              "5 - BUFALO\r! Por favor, verifique!");
    }
    void addressRules()
    {
        QFETCH(QStringList, preparo);
        QFETCH(int, endereco);
        QFETCH(int, especie);
        QFETCH(QString, esperado);
        setup(preparo);
        TelaGravada tela;
        Enderecamento end(Global_Library->DBXConnection, tela);
        // The three checks run in this order and && stops at the first refusal. That is why a
        // refused row expects exactly one message: a later check never gets to add its own.
        const bool aceito = end.F_ValidaEnderecamentoBloqueado(endereco) &&
                            end.F_ValidaPosicaoEndereco(endereco, 1, 0) &&
                            end.F_ValidaEndereco(especie, endereco);
        // The messages are compared before the result, so a failing row shows which rule spoke.
        QCOMPARE(tela.mensagens, esperado.isEmpty() ? QStringList() : QStringList{esperado});
        QCOMPARE(aceito, esperado.isEmpty());
    }

    // --- The list and the panel ------------------------------------------------------------------

    void listAndPanel()
    {
        // Chamber 4 has only an opening record of the slaughter day itself; one half A and one
        // half B of chamber 8 make one carcass.
        setup({QStringLiteral(
                   "INSERT INTO kolma_pec.historico_abertura_camara (id_camara, data_abate, liberada) VALUES "
                   "(4, CURRENT_DATE, 0)"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = NULL, "
                              "id_endereco_almoxarifado_b = NULL WHERE id_registro_abate IN (7, 8)"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = 19, "
                              "id_endereco_almoxarifado_b = NULL WHERE id_registro_abate = 5"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado_b = 19, "
                              "id_endereco_almoxarifado = 2 WHERE id_registro_abate = 6"),
               QStringLiteral("UPDATE kolma_mat.camara SET capacidade = 5 WHERE id_camara = 8")});
        TelaGravada tela;
        Enderecamento end(Global_Library->DBXConnection, tela);
        // Opens the list for company 1 and today. The opening record inserted above carries
        // today's date, and chamber 4's address C04-T01 is still expected in the list.
        end.abrirEnderecos(1, QDate::currentDate());
        QStringList lista;
        for (int i = 0; i < end.Q_Endereco.linhas(); ++i)
            lista << end.Q_Endereco.valor(i, QStringLiteral("DESCRICAO")).toString();
        // Storage order; chamber 2 (not released), inactive ones and the blocked-but-active
        // address follow the statement as it stands.
        QCOMPARE(
            lista,
            (QStringList{QStringLiteral("C01-T01"), QStringLiteral("C01-T02"), QStringLiteral("C01-T03"),
                         QStringLiteral("C01-T04"), QStringLiteral("C03-B01"), QStringLiteral("C03-P01"),
                         QStringLiteral("C03-T01"), QStringLiteral("C03-T02"), QStringLiteral("C03-U01"),
                         QStringLiteral("C03-U02"), QStringLiteral("C04-T01"), QStringLiteral("C08-T01")}));
        QCOMPARE(end.enderecoAtual().toInt(), 1); // the default address
        // Address 19 belongs to chamber 8. Its one half A and one half B make 2 / 2 = 1 carcass,
        // so 5 - 1 = 4 places remain of the capacity set above.
        end.atualizarPainelCamara(19, QDate::currentDate(), 1);
        QCOMPARE(end.Q_Camara.valor(QStringLiteral("CAMARA")).toString(),
                 QStringLiteral("8 - CAMARA DE ESPERA"));
        QCOMPARE(end.Q_Camara.valor(QStringLiteral("ENDERECADO")).toDouble(), 1.0);
        QCOMPARE(end.Q_Camara.valor(QStringLiteral("RESTANTE")).toDouble(), 4.0);
    }

    // --- Saving into a full chamber ----------------------------------------------------------------

    void fullChamberRefusesAndTheListMoves()
    {
        // Chamber 8 (capacity 1) already holds a carcass by its halves B: the list still offers
        // it (it counts halves A), the panel says nothing remains.
        setup({QStringLiteral(
                   "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado_b = 19 WHERE "
                              "id_registro_abate IN (5, 6)")});
        auto form = tela(1);
        // Kept to show at the end that a refused save leaves both halves of the record as they
        // were.
        const QString antes = enderecos(10);
        auto watcher = observar();
        // A badge is a four-digit number, the slaughter date as ddMMyyyy and the letter of the
        // half. 0110 with today's date and A is half A of record 10.
        form->EditCracha->setText(QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        form->LocalizaRegistroAbate();
        // Moves the list to the row by its id, and the address field and the chamber panel follow.
        // The halves B of records 5 and 6 are 2 / 2 = 1 carcass against a capacity of 1, so the
        // panel must show 0 remaining although the list offers the address.
        QVERIFY(form->enderecamento().enderecamento().Q_Endereco.localizar(
            QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), 19));
        QCOMPARE(form->DBEditEnderecamento->text(), QStringLiteral("C08-T01"));
        QCOMPARE(form->lblRestante->text(), QStringLiteral("0"));
        form->B_GravaClick();
        // Two dialogs are expected: the reason for the refusal, then the notice that the operation
        // was aborted. A check that refuses before the save shows only the first kind, as
        // addressChecksBeforeTheSave() expects.
        QCOMPARE(vistos, (QStringList{Enderecamento::mensagemCapacidadeEsgotada(),
                                      QStringLiteral("Operation aborted")}));
        QCOMPARE(enderecos(10), antes);
        // The list was reopened and moved back to the address.
        QCOMPARE(form->DBEditEnderecamento->text(), QStringLiteral("C08-T01"));
        QCOMPARE(form->lblCamara->text(), QStringLiteral("8 - CAMARA DE ESPERA"));
    }

    // Saves half A and then half B of record 10 into C03-T01, which is address 7, although the
    // screen opened on C01-T01. No dialog may appear, so both saves have to pass the address rules
    // and the destination check without a question.
    void savesIntoTheChosenAddress()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1")});
        auto form = tela(1);
        auto watcher = observar();
        // Start-up opened the list: the default address is the first in storage order.
        QCOMPARE(form->DBEditEnderecamento->text(), QStringLiteral("C01-T01"));
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"),
               QStringLiteral("C03-T01"));
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("B"),
               QStringLiteral("C03-T01"));
        QCOMPARE(vistos, QStringList());
        // Both halves are classified and both are at address 7, which shows that the second save
        // added half B without touching half A.
        QCOMPARE(enderecos(10), QStringLiteral("1|1|7|7"));
        // The weighing keeps the address and its warehouse code.
        QCOMPARE(linha(QStringLiteral(
                     "SELECT concat_ws('|', p.id_endereco_almoxarifado, p.codigo_almoxarifado) FROM "
                     "kolma_pec.carcaca_pesagem p JOIN kolma_pec.registro_abate r USING "
                     "(id_carcaca_pesagem) WHERE r.id_registro_abate = 10")),
                 QStringLiteral("7|101"));
        QCOMPARE(form->lblEnderecado->text(), QStringLiteral("1"));
    }

    // No row has this description, so gravar() types it into the field. The save must then stop
    // with a notice; going on with the address chosen before would store the half in a place the
    // operator did not name.
    void addressTextMatchingNothingStoresNothing()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1")});
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"),
               QStringLiteral("NAO-EXISTE"));
        QCOMPARE(vistos, (QStringList{QStringLiteral("Informe Todas as Classificações !"),
                                      QStringLiteral("Operation aborted")}));
        QCOMPARE(enderecos(10), QStringLiteral("0|0|-|-"));
    }

    // Another warehouse's address and an inactive one carry the description of the chosen one,
    // and a plain scan meets them first: the half goes to the row the operator chose.
    void savesTheChosenRowNotADescription_data()
    {
        // The text is the start of the VALUES list in the test: address id, description, chamber,
        // warehouse code and active flag. The first row is thus address 20 in chamber 6 of
        // warehouse 201, active, and the second is address 20 in chamber 2 of warehouse 101,
        // inactive.
        QTest::addColumn<QString>("copia");
        QTest::newRow("another warehouse's address") << QStringLiteral("20, 'C03-T01', 6, 201, 1");
        QTest::newRow("an inactive address") << QStringLiteral("20, 'C03-T01', 2, 101, 0");
    }
    void savesTheChosenRowNotADescription()
    {
        QFETCH(QString, copia);
        // The order of the statements matters. PostgreSQL writes a new row version for each
        // UPDATE, so changing address 7 to X and back leaves its text the same but puts it behind
        // the copy inserted just before. A save that looked the address up again by its
        // description would then tend to meet address 20 first.
        setup({QStringLiteral(
                   "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1"),
               QStringLiteral(
                   "INSERT INTO kolma_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, "
                   "id_camara, codigo_almoxarifado, ativo, situacao, tipo_endereco, numero_posicoes, "
                   "alocado, modo_armazenagem, permite_misturar_produtos) VALUES (%1, 'L', 'C', 30, 0, "
                   "'C', 1)")
                   .arg(copia),
               // The chosen row's newest version comes last in the table and in its index.
               QStringLiteral("UPDATE kolma_mat.endereco_almoxarifado SET descricao = 'X' WHERE "
                              "id_endereco_almoxarifado = 7"),
               QStringLiteral("UPDATE kolma_mat.endereco_almoxarifado SET descricao = 'C03-T01' WHERE "
                              "id_endereco_almoxarifado = 7")});
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"),
               QStringLiteral("C03-T01"));
        QCOMPARE(vistos, QStringList());
        // The half is at address 7, the row chosen in the list, and not at 20, which has the same
        // description.
        QCOMPARE(enderecos(10), QStringLiteral("1|0|7|-"));
        QCOMPARE(form->lblCamara->text(), QStringLiteral("3 - CAMARA MERCADO INTERNO"));
    }

    // C03-B01 is a blocked address that the list still offers. The save is refused with one notice
    // and no abort notice after it, and the record stays as it was.
    void addressChecksBeforeTheSave()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1")});
        auto form = tela(1);
        auto watcher = observar();
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"),
               QStringLiteral("C03-B01"));
        QCOMPARE(vistos, (QStringList{QStringLiteral(
                             "Endereço não pode ser utilizado porque ele está bloqueado \rpelo "
                             "Motivo: \"MANUTENCAO DO TRILHO\" !")}));
        QCOMPARE(enderecos(10), QStringLiteral("0|0|-|-"));
        // A transaction left open would keep its locks on the station's session, and other
        // stations would wait for them after the notice is gone.
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    // --- The chamber destination check ---------------------------------------------------------------

    void destinationDecision_data()
    {
        // The chamber, downgraded and own destinations are given as priorities: a lower number is
        // more demanding, and 0 stands for no destination. qtde is how many halves the address
        // holds, with 1 meaning the half being stored is alone there, which gives no question
        // whatever the priorities are.
        QTest::addColumn<int>("camara");
        QTest::addColumn<int>("qtde");
        QTest::addColumn<int>("rebaixado");
        QTest::addColumn<int>("proprio");
        QTest::addColumn<QString>("pergunta"); // the start of it; empty: none
        QTest::addColumn<int>("prioridade");
        QTest::addColumn<QString>("sigla");
        QTest::newRow("only this half at the address")
            << 1 << 1 << 2 << 2 << QString() << 1 << QStringLiteral("P1");
        // The chamber asks for priority 1 and the half was downgraded to 2, so the question
        // appears. In the three rows with a question, the priority expected for the reasons is one
        // less than the number of the less demanding side: 2 - 1 = 1 here, then 3 - 1 = 2 and 4 -
        // 1 = 3.
        QTest::newRow("chamber more demanding than the downgrade")
            << 1 << 3 << 2 << 1
            << QStringLiteral("Produto não atende requisitos do destino definido para esta câmara ( D1  ). ")
            << 1 << QStringLiteral("P1");
        QTest::newRow("no downgrade: the own destination is the reference")
            << 1 << 3 << 0 << 3
            << QStringLiteral("Produto não atende requisitos do destino definido para esta câmara ( D1  ). ")
            << 2 << QStringLiteral("P1");
        QTest::newRow("own destination more demanding than the chamber")
            << 4 << 3 << 0 << 1
            << QStringLiteral("Produto habilitado para D1, não atende requisitos do destino") << 3
            << QStringLiteral("P1");
        // No question is expected here, so the last two columns are not compared, just as in the
        // first row.
        QTest::newRow("same destination") << 2 << 3 << 0 << 2 << QString() << 1 << QStringLiteral("P2");
    }
    void destinationDecision()
    {
        QFETCH(int, camara);
        QFETCH(int, qtde);
        QFETCH(int, rebaixado);
        QFETCH(int, proprio);
        QFETCH(QString, pergunta);
        QFETCH(int, prioridade);
        QFETCH(QString, sigla);
        // Builds a destination from its priority alone: 2 gives the code P2 and the description
        // D2, and 0 gives a default one, meaning none. The code and the description differ, so the
        // test can tell which of them a text contains.
        const auto destino = [](int p) {
            return p == 0 ? DestinoCamara::Destino{}
                          : DestinoCamara::Destino{p, QStringLiteral("P%1").arg(p),
                                                   QStringLiteral("D%1").arg(p)};
        };
        // decidir() works on the values it is given, so the rule is tested without a screen or
        // rows in the plant.
        const DestinoCamara::Resultado r =
            DestinoCamara::decidir({destino(camara), double(qtde), destino(rebaixado), destino(proprio)});
        if (pergunta.isEmpty())
            QCOMPARE(r.pergunta, QString());
        else
            QVERIFY2(r.pergunta.startsWith(pergunta), qPrintable(r.pergunta));
        // Without a question there are no reasons to choose, so the priority and the code are
        // checked only when one was asked.
        if (!r.pergunta.isEmpty()) {
            QCOMPARE(r.prioridadeMotivos, prioridade);
            QCOMPARE(r.siglaDestino, sigla);
        }
    }

    // Record 10 A (UE) into C01-T01, which holds record 5 (UE) in a chamber where record 6 A lost
    // UE: the question, then the reasons dialog over the three halves of the address.
    void reasonsDialog_data()
    {
        // A row sets the answer to the first question, the reasons the operator checks, the
        // reasons the dialog must offer, whether half A of record 10 ends up stored, and how many
        // anomaly rows the save adds.
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<bool>("confirma");      // the question
        QTest::addColumn<QStringList>("marcar"); // reasons checked in the dialog
        QTest::addColumn<QStringList>("oferecidos");
        QTest::addColumn<bool>("gravado");
        QTest::addColumn<int>("anomalias"); // new anomalies of the plant

        // Puts HEMATOMA on half A of record 5 beforehand, so that a save writing each reason for
        // each half without looking would repeat it.
        const QString hematoma5A = QStringLiteral(
            "INSERT INTO kolma_pec.historico_anomalia (id_registro_abate, resultado_classificacao, "
            "motivo_desclassificacao, ponto_controle, banda) VALUES (5, 'NE', 'HEMATOMA', 'FIN', 'A')");
        const QStringList prioridade1{QStringLiteral("HEMATOMA"), QStringLiteral("MISTURA")};
        // 5A already had HEMATOMA: 2 reasons x 3 halves less that one.
        QTest::newRow("two reasons over three halves, one already there")
            << QStringList{hematoma5A} << true << prioridade1 << prioridade1 << true << 5;
        // The dialog does not open after a declined question, so the reasons to check and the
        // reasons offered are both empty. Nothing is stored and no anomaly is added.
        QTest::newRow("question declined")
            << QStringList{hematoma5A} << false << QStringList() << QStringList() << false << 0;
        // A reason of priority 1 that does not disqualify from UE records nothing; the operator
        // gives no other reason.
        QTest::newRow("nothing recorded, no other reason: rolled back")
            << QStringList{hematoma5A,
                           QStringLiteral(
                               "INSERT INTO kolma_pec.motivo_desclassificacao (sigla, descricao, ativo, "
                               "visib_enderecamento) VALUES ('TESTE', 'MOTIVO DE TESTE', 1, 1)"),
                           QStringLiteral(
                               "INSERT INTO kolma_pec.destino_abate (id_destino_abate, sigla, descricao, "
                               "prioridade, tipo_destino, ativo) VALUES (9, 'ZZ', 'OUTRO MERCADO', 1, 'P', "
                               "0)"),
                           QStringLiteral("INSERT INTO kolma_pec.destino_abate_motivo (id_destino_abate, "
                                          "motivo_desclassificacao, desclassifica) VALUES (9, 'TESTE', 1)")}
            << true << QStringList{QStringLiteral("TESTE")}
            << QStringList{QStringLiteral("HEMATOMA"), QStringLiteral("MISTURA"), QStringLiteral("TESTE")}
            << false << 0;
    }
    // Runs one save through the question, the reasons dialog and the possible second question,
    // answering from inside the dialogs because the save blocks while one is open. Afterwards it
    // checks what the dialogs said and offered, what was stored, and that no record was locked
    // while the operator was reading.
    void reasonsDialog()
    {
        QFETCH(QStringList, preparo);
        QFETCH(bool, confirma);
        QFETCH(QStringList, marcar);
        QFETCH(QStringList, oferecidos);
        QFETCH(bool, gravado);
        QFETCH(int, anomalias);
        // Moving records 1, 2, 3, 4 and 6 to address 2 leaves record 5 alone at address 1. The
        // reasons then concern exactly three halves: 5A, 5B and the new 10A.
        setup({QStringLiteral(
                   "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = 2, "
                              "id_endereco_almoxarifado_b = 2 WHERE id_registro_abate IN (1, 2, 3, 4, 6)")});
        setup(preparo);
        // Counted after the row's own statements, so an anomaly inserted by them is not taken for
        // one written by the save.
        const int antes = linha(QStringLiteral("SELECT count(*) FROM kolma_pec.historico_anomalia")).toInt();
        auto form = tela(1);
        QVERIFY(form->DBLookupComboBox5->isVisible()); // shown by the start-up: the check runs
        QStringList vistosNaLista;
        int perguntas = 0;
        // While the operator reads, another station can take this record and those of the address.
        QList<bool> livres;
        auto watcher = observar([&](QWidget* dialogo) {
            // One answer is stored for each dialog, notices included, and all of them are checked
            // after the save. A QVERIFY in here would only leave this function, and the save would
            // carry on.
            livres << fixture.recordsFree({1, 5, 10});
            if (dialogo->objectName() == QLatin1String("F_ClassificacaoFinalMotivo")) {
                auto* combo = dialogo->findChild<ComboMarcacao*>(QStringLiteral("cmbMotivo"));
                // The offered texts are copied before anything is checked, for the comparison
                // after the save.
                vistosNaLista = combo->textos();
                // Sets every entry, not just the wanted ones, because the first reason comes
                // checked. Without that, the row that chooses only TESTE would record HEMATOMA as
                // well.
                for (int i = 0; i < combo->count(); ++i)
                    combo->setMarcado(i, marcar.contains(combo->textos().at(i)));
                dialogo->findChild<QToolButton*>(QStringLiteral("B_Ok"))->click();
                return;
            }
            // A visible cancel button tells a question from a plain notice, which can only be
            // accepted.
            auto* cancelar = dialogo->findChild<QWidget*>(QStringLiteral("btnCancelar"));
            if (cancelar && cancelar->isVisible()) {
                // The question of the check, then "another reason?" (answered no).
                const bool sim = perguntas++ == 0 ? confirma : false;
                sim ? ModalWatcher::accept(dialogo) : ModalWatcher::pressCancel(dialogo);
                return;
            }
            ModalWatcher::accept(dialogo);
        });
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"),
               QStringLiteral("C01-T01"));
        const QString todos = vistos.join(QLatin1Char('|'));
        // value(0) gives an empty text when no dialog appeared, so the check fails with a message
        // instead of reading past the end of the list.
        QVERIFY2(vistos.value(0).startsWith(
                     QStringLiteral("Produto não atende requisitos do destino definido para esta "
                                    "câmara ( UNIAO EUROPEIA  ). \rTodos os produtos endereçados "
                                    "nesta câmara serão desclassificados ( CHINA ),")),
                 qPrintable(todos));
        // CONTUSAO also disqualifies CHN (priority 2): not offered for priority 1.
        QCOMPARE(vistosNaLista, oferecidos);
        // Expects one true for each dialog seen: records 1, 5 and 10 could be locked by another
        // session every time.
        QCOMPARE(livres, QList<bool>(vistos.size(), true));
        if (!gravado && confirma)
            QVERIFY2(todos.contains(
                         QStringLiteral("Carcaça não foi rebaixada para a procedência de origem UE, deseja "
                                        "informar outro motivo ? ")),
                     qPrintable(todos));
        // A stored half A is at address 1 with half B untouched. In the declined and the
        // rolled-back rows the record is as it was before, with no part of the save left in it.
        QVERIFY2(enderecos(10) == (gravado ? QStringLiteral("1|0|1|-") : QStringLiteral("0|0|-|-")),
                 qPrintable(todos));
        QCOMPARE(linha(QStringLiteral("SELECT count(*) FROM kolma_pec.historico_anomalia")).toInt() - antes,
                 anomalias);
        // Rows less distinct combinations of record, half and reason. 0 means that no half has the
        // same reason twice, also where HEMATOMA was there before the save.
        QCOMPARE(linha(QStringLiteral("SELECT count(*) - count(DISTINCT (id_registro_abate, banda, "
                                      "motivo_desclassificacao)) FROM kolma_pec.historico_anomalia")),
                 QStringLiteral("0"));
        // Half A of record 5 already had HEMATOMA, and half B gets its first reasons from this
        // save; both must end with the same eligibility.
        if (gravado) // the reasons cost the halves of the address their UE eligibility
            QCOMPARE(linha(QStringLiteral(
                         "SELECT concat_ws('|', procedencia_classfinal, procedencia_classfinal_b) FROM "
                         "kolma_pec.registro_abate WHERE id_registro_abate = 5")),
                     QStringLiteral("2|2"));
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    // Station A sits at the destination question while station B stores record 5's half B into
    // another address of the chamber. A holds no chamber while its operator reads: B takes the
    // chamber at once and commits. A's reasons then reach record 5, which B holds until it
    // commits: A waits for B (no deadlock) and stores its half, or is told the chamber is full.
    void oneOperatorNeverStopsTheChamber_data()
    {
        // cheia leaves room for one more half in the chamber, which station B takes. depois lists
        // the dialogs station A then shows after its reasons dialog: none when both fit, or the
        // refusal and the abort notice.
        QTest::addColumn<bool>("cheia"); // room for one half only
        QTest::addColumn<QStringList>("depois");
        QTest::newRow("both store") << false << QStringList();
        QTest::newRow("B took the last place")
            << true
            << QStringList{Enderecamento::mensagemCapacidadeEsgotada(), QStringLiteral("Operation aborted")};
    }
    // Station A is the real screen on the test's own thread, and station B is a second thread with
    // its own session. B starts when A's question appears, and A's answer waits until B has locked
    // record 5. The order of the two saves is thus fixed by what each one holds and not by how
    // fast the threads run.
    void oneOperatorNeverStopsTheChamber()
    {
        QFETCH(bool, cheia);
        QFETCH(QStringList, depois);
        // Leaves half A of record 5 alone at address 1 and makes its half B ready for B to
        // classify. Record 9 loses its addresses, so that it does not count in the chamber.
        setup({QStringLiteral(
                   "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = 2, "
                              "id_endereco_almoxarifado_b = 2 WHERE id_registro_abate IN (1, 2, 3, 4, 6)"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = NULL, "
                              "id_endereco_almoxarifado_b = NULL WHERE id_registro_abate = 9"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado_banda_b = 0, "
                              "id_endereco_almoxarifado_b = NULL WHERE id_registro_abate = 5")});
        if (cheia) {
            // Chamber 1 holds an odd number of halves: room for exactly one more.
            const int metades =
                linha(QStringLiteral(
                          "SELECT count(e1.id_camara) + count(e2.id_camara) FROM kolma_pec.registro_abate r "
                          "LEFT JOIN kolma_mat.endereco_almoxarifado e1 ON e1.id_endereco_almoxarifado = "
                          "r.id_endereco_almoxarifado AND e1.id_camara = 1 "
                          "LEFT JOIN kolma_mat.endereco_almoxarifado e2 ON e2.id_endereco_almoxarifado = "
                          "r.id_endereco_almoxarifado_b AND e2.id_camara = 1 WHERE r.data_abate = "
                          "CURRENT_DATE"))
                    .toInt();
            // The capacity is in carcasses, so room for exactly one half exists only with an odd
            // number of halves. With 11 halves, (11 + 1) / 2 = 6 carcasses hold 12, one more. With
            // 12, the integer division 13 / 2 gives 6 again and no room at all.
            QCOMPARE(metades % 2, 1);
            setup({QStringLiteral("UPDATE kolma_mat.camara SET capacidade = %1 WHERE id_camara = 1")
                       .arg((metades + 1) / 2)});
        }
        auto form = tela(1);
        // These three are written by station B's thread and read by the test's thread, so they are
        // atomic. travado tells A's dialog handler that record 5 is locked; the other two are
        // checked after the join.
        std::atomic<bool> travado{false};
        std::atomic<qint64> esperaB{-1};
        std::atomic<bool> aceitaB{false};
        std::thread estacaoB;
        // B saves in the order a station does: lock and write the record first, take the chamber
        // last, and commit at once. Everything is opened inside the thread, so nothing is shared
        // with A's session.
        const auto salvaB = [&] {
            auto sessaoB = sessao(QStringLiteral("estacaoB"));
            Connection& c = sessaoB->DBXConnection;
            TelaGravada telaB;
            Enderecamento end(c, telaB);
            c.beginTransaction();
            Query(c, QStringLiteral(
                         "SELECT 1 FROM kolma_pec.registro_abate WHERE id_registro_abate = 5 FOR UPDATE"))
                .exec();
            Query(c, QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado_banda_b = 1, "
                                    "id_endereco_almoxarifado_b = 2 WHERE id_registro_abate = 5"))
                .exec();
            // Set only after the record is locked and written. A's question is answered from then
            // on, so A's reasons must meet B's lock on record 5.
            travado = true;
            // The rest of B's save, while A's operator answers.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // Describes what B wants to store: half B of record 5, a BOI of species 1, at address
            // 2 in the same chamber, with the position check on.
            Enderecamento::Reservando reserva;
            reserva.idEndereco = 2;
            reserva.dataAbate = QDate::currentDate();
            reserva.utilizaDesclassificacaoBanda = 1;
            reserva.validaPosicao = true;
            reserva.idEspecieGado = 1;
            reserva.metade = {5, QStringLiteral("B")};
            QElapsedTimer relogio;
            relogio.start();
            // reservar() gives a refusal, or something that tests false when the place was
            // granted, so the result is negated. The clock covers this call alone, which is the
            // time B waits for the chamber.
            aceitaB = !end.reservar(reserva);
            esperaB = relogio.elapsed();
            // Ending the transaction frees record 5 and the chamber, and A's save, waiting for the
            // record, can go on.
            aceitaB ? c.commit() : c.rollback();
        };
        auto watcher = observar([&](QWidget* dialogo) {
            if (dialogo->objectName() == QLatin1String("F_ClassificacaoFinalMotivo")) {
                dialogo->findChild<QToolButton*>(QStringLiteral("B_Ok"))->click(); // HEMATOMA
                return;
            }
            auto* cancelar = dialogo->findChild<QWidget*>(QStringLiteral("btnCancelar"));
            // joinable() is false until B has been started, so only the first question starts it,
            // even if another one follows.
            if (cancelar && cancelar->isVisible() && !estacaoB.joinable()) {
                estacaoB = std::thread(salvaB);
                // The wait has a limit of 15 seconds, so the test fails in its checks instead of
                // hanging when B does not get its lock.
                QElapsedTimer limite;
                limite.start();
                while (!travado && limite.elapsed() < 15000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The question is accepted only now, with B's transaction open, and the save goes on
            // to the reasons dialog.
            ModalWatcher::accept(dialogo);
        });
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"),
               QStringLiteral("C01-T01"));
        // B is started from the question, so this also shows that the question appeared. The
        // thread is joined before the results are checked, since a check that fails leaves the
        // method, and destroying a thread that was not joined ends the program.
        QVERIFY(estacaoB.joinable());
        estacaoB.join();

        QVERIFY(aceitaB);
        // B got the chamber before the waiting limit ran out. Had A kept it locked during the
        // question, B would have had to wait for A.
        QVERIFY2(esperaB.load() < Enderecamento::kEsperaCamaraMs,
                 qPrintable(QString::number(esperaB.load())));
        // Half A is still at address 1 and half B is at address 2: A's later save did not
        // overwrite what B stored in the same record.
        QCOMPARE(enderecos(5), QStringLiteral("1|1|1|2"));
        // The text of the first question is checked in reasonsDialog(), so it is skipped here.
        QCOMPARE(vistos.mid(1), QStringList{QStringLiteral("[motivos]")} + depois);
        QCOMPARE(enderecos(10), cheia ? QStringLiteral("0|0|-|-") : QStringLiteral("1|0|1|-"));
        // By the time A writes its reasons, half B of record 5 is at address 2, so address 1 gives
        // two halves, 5A and 10A. When the chamber is full, the rollback takes these rows away
        // too, and the count is 0.
        QCOMPARE(
            linha(QStringLiteral("SELECT count(*) FROM kolma_pec.historico_anomalia WHERE "
                                 "motivo_desclassificacao = 'HEMATOMA' AND id_registro_abate IN (5, 10)")),
            cheia ? QStringLiteral("0") : QStringLiteral("2"));
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    // B holds record 5 of the address while A's operator chooses the reasons, then, once A's save
    // waits for record 5, takes A's own record. A holds no record while its dialog is open and
    // takes the records of the address in key order: B gets record 10, ends, and A's save stands.
    void reasonsNeverDeadlockWithAnotherStation()
    {
        // Again leaves record 5 alone at address 1. The reasons for that address then need records
        // 5 and 10, the two that the stations compete for.
        setup({QStringLiteral(
                   "UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0 WHERE codigo_empresa = 1"),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = 2, "
                              "id_endereco_almoxarifado_b = 2 WHERE id_registro_abate IN (1, 2, 3, 4, 6)")});
        auto form = tela(1);
        const QByteArray info = (fixture.plant().serverName() + QStringLiteral(" user=") +
                                 qEnvironmentVariable("PGUSER", QStringLiteral("postgres")))
                                    .toUtf8();
        std::atomic<bool> travado{false};
        std::thread estacaoB;
        auto watcher = observar([&](QWidget* dialogo) {
            if (dialogo->objectName() != QLatin1String("F_ClassificacaoFinalMotivo")) {
                ModalWatcher::accept(dialogo);
                return;
            }
            // B starts while the reasons dialog is open and uses libpq directly, so the test
            // decides exactly when each lock is taken and released.
            estacaoB = std::thread([&] {
                PGconn* c = PQconnectdb(info.constData());
                // Only A looks for the cycle.
                PQclear(PQexec(c, "SET deadlock_timeout = '60s'"));
                PQclear(PQexec(c, "BEGIN"));
                PQclear(PQexec(
                    c, "SELECT 1 FROM kolma_pec.registro_abate WHERE id_registro_abate = 5 FOR UPDATE"));
                travado = true;
                // Looks every 20 ms, at most 500 times or about 10 seconds, until a session waits
                // for a lock. That is A's save stopped at record 5, which B holds.
                for (int i = 0; i < 500; ++i) {
                    PGresult* r =
                        PQexec(c, "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
                    const bool esperando = QByteArray(PQgetvalue(r, 0, 0)) != "0";
                    PQclear(r);
                    if (esperando)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                // The step that would close a cycle. If A had locked record 10 before waiting for
                // record 5, each station would now wait for the other, and PostgreSQL would end
                // one of them with an error.
                PQclear(PQexec(
                    c, "SELECT 1 FROM kolma_pec.registro_abate WHERE id_registro_abate = 10 FOR UPDATE"));
                PQclear(PQexec(c, "ROLLBACK"));
                PQfinish(c);
            });
            // The dialog is confirmed only once B holds record 5, so A's save is sure to run into
            // that lock.
            while (!travado)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            dialogo->findChild<QToolButton*>(QStringLiteral("B_Ok"))->click();
        });
        gravar(*form, QStringLiteral("0110") + fixture.today() + QStringLiteral("A"),
               QStringLiteral("C01-T01"));
        QVERIFY(estacaoB.joinable());
        estacaoB.join();
        // After the question comes the reasons dialog and nothing else: no deadlock error and no
        // refusal reached the operator.
        QCOMPARE(vistos.mid(1), QStringList{QStringLiteral("[motivos]")});
        QCOMPARE(enderecos(10), QStringLiteral("1|0|1|-"));
        // Both halves of record 5 at the address, and record 10's half A.
        QCOMPARE(
            linha(QStringLiteral("SELECT count(*) FROM kolma_pec.historico_anomalia WHERE "
                                 "motivo_desclassificacao = 'HEMATOMA' AND id_registro_abate IN (5, 10)")),
            QStringLiteral("3"));
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    // Two stations confirm the same reasons on one address at the same moment: each half gets each
    // reason once, and neither save fails.
    void twoReasonsDialogsOnOneAddress()
    {
        // Address 2 holds records 1, 2, 3, 4 and 6, so the two saves write to the same halves,
        // while each also adds a record of its own, 10 or 11.
        setup({QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = 2, "
                              "id_endereco_almoxarifado_b = 2 WHERE id_registro_abate IN (1, 2, 3, 4, 6)")});
        const int antes = linha(QStringLiteral("SELECT count(*) FROM kolma_pec.historico_anomalia")).toInt();
        constexpr int kEstacoes = 2;
        // Lets the two threads go on together. Both have chosen their reasons by then, and neither
        // has begun its transaction, so the saves start at the same moment.
        std::latch largada(kEstacoes);
        // One text for each thread. The checks run on the test's thread after the join, so an
        // error is carried over here; an empty text means that the save went through.
        QStringList erros(kEstacoes);
        std::vector<std::thread> estacoes;
        estacoes.reserve(kEstacoes);
        for (int i = 0; i < kEstacoes; ++i) {
            estacoes.emplace_back([&, i] {
                try {
                    Connection c(QStringLiteral("motivos_%1").arg(i));
                    c.setDatabase(fixture.plant().serverName());
                    c.setUserName(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")));
                    c.setPassword(qEnvironmentVariable("PGPASSWORD"));
                    c.open();
                    ContextoMotivos contexto;
                    // The reasons are those for priority 1 and the destination UE, and they apply
                    // to what address 2 holds plus the station's own half A.
                    contexto.prioridade = 1;
                    contexto.siglaDestino = QStringLiteral("UE");
                    contexto.dataAbate = QDate::currentDate();
                    contexto.idEndereco = 2;
                    contexto.idRegistroAbate = 10 + i;
                    contexto.banda = QStringLiteral("A");
                    MotivosDesclassificacao motivos(c, contexto);
                    motivos.abrir();
                    const QStringList siglas{QStringLiteral("HEMATOMA"), QStringLiteral("MISTURA")};
                    // The reasons are chosen before the transaction begins, as on the screen,
                    // where the operator takes his time without holding locks. Only gravar() runs
                    // inside the transaction.
                    if (motivos.escolher(siglas) != MotivosDesclassificacao::Resultado::Registrado)
                        throw AppError(QStringLiteral("nada a gravar"));
                    largada.arrive_and_wait();
                    c.beginTransaction();
                    // The result for an address whose contents are no longer those the reasons
                    // were chosen for. Nothing moves halves in this test, so it counts as a
                    // failure.
                    if (motivos.gravar() == MotivosDesclassificacao::Resultado::EnderecoMudou)
                        throw AppError(QStringLiteral("endereço mudou"));
                    c.commit();
                } catch (const AppError& erro) {
                    erros[i] = erro.message();
                }
            });
        }
        for (std::thread& t : estacoes)
            t.join();
        QCOMPARE(erros, QStringList(kEstacoes));
        // A null half stands for the whole carcass and is counted as AB. The difference between
        // all rows and distinct ones must be 0, although both stations wrote the same reasons for
        // address 2.
        QCOMPARE(linha(QStringLiteral("SELECT count(*) - count(DISTINCT (id_registro_abate, coalesce(banda, "
                                      "'AB'), motivo_desclassificacao)) FROM kolma_pec.historico_anomalia")),
                 QStringLiteral("0"));
        // Both reasons on the five stored records' halves and on each station's own half A.
        QVERIFY(linha(QStringLiteral("SELECT count(*) FROM kolma_pec.historico_anomalia")).toInt() > antes);
        // Two reasons for half A of each of the records 10 and 11: 2 x 2 = 4 rows.
        QCOMPARE(linha(QStringLiteral("SELECT count(*) FROM kolma_pec.historico_anomalia WHERE "
                                      "id_registro_abate IN (10, 11) AND banda = 'A'")),
                 QStringLiteral("4"));
        // The plant itself refuses a second row of a reason for a half.
        QVERIFY_THROWS_EXCEPTION(
            AppError,
            fixture.plant().exec(QStringLiteral(
                "INSERT INTO kolma_pec.historico_anomalia (id_registro_abate, resultado_classificacao, "
                "motivo_desclassificacao, ponto_controle, banda) VALUES (10, 'NE', 'HEMATOMA', 'CAL', "
                "'A')")));
    }

    // Tests the reasons dialog without a station behind it. It is shown and not run as a modal
    // dialog, so the test keeps control and can press keys. The closed list shows codes and the
    // open list shows descriptions, and the checks must survive the change in both directions.
    void reasonsDropDownCodesAndDescriptions()
    {
        ContextoMotivos contexto;
        contexto.prioridade = 1;
        contexto.siglaDestino = QStringLiteral("UE");
        contexto.dataAbate = QDate::currentDate();
        contexto.idEndereco = 1;
        contexto.idRegistroAbate = 10;
        contexto.banda = QStringLiteral("A");
        MotivosDesclassificacao motivos(Global_Library->DBXConnection, contexto);
        TF_ClassificacaoFinalMotivo dialogo(motivos);
        dialogo.abrir();
        dialogo.show();
        ComboMarcacao* combo = dialogo.cmbMotivo;
        const QStringList codigos{QStringLiteral("HEMATOMA"), QStringLiteral("MISTURA")};
        QCOMPARE(combo->textos(), codigos);
        QCOMPARE(combo->marcados(), QList<int>{0}); // the first reason comes checked
        // Moves the check from the first reason to the second, so that the later comparisons
        // differ from the state the dialog opens with.
        combo->setMarcado(1, true);
        combo->setMarcado(0, false);
        // Enter opens the list: descriptions (20 characters), the checks kept by position.
        combo->setFocus();
        // The offscreen platform's popups say what they cannot do.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        // init() makes every unannounced warning fail the test, so these two are announced. Qt
        // Test also fails if an announced message does not come, which ties them to the list
        // really opening.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
        QTest::keyClick(combo, Qt::Key_Return);
        QVERIFY(combo->aberta());
        QCOMPARE(combo->textos(),
                 (QStringList{QStringLiteral("HEMATOMA PROFUNDO"), QStringLiteral("MISTURA DE HABILITAC")}));
        QCOMPARE(combo->marcados(), QList<int>{1});
        // The key goes to the view, which is the open list, and not to the combo. Closing brings
        // the codes back with the same position checked.
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QVERIFY(!combo->aberta());
        QCOMPARE(combo->textos(), codigos);
        QCOMPARE(combo->marcados(), QList<int>{1});
        // Cancelling leaves vOK false and writes nothing, although a reason is checked.
        dialogo.B_Cancelar->click();
        QVERIFY(!dialogo.vOK);
        QCOMPARE(linha(QStringLiteral(
                     "SELECT count(*) FROM kolma_pec.historico_anomalia WHERE id_registro_abate = 10")),
                 QStringLiteral("0"));
    }

    // --- Reversal --------------------------------------------------------------------------------

    void reversal_data()
    {
        // A row names the record and half that must be first in the station's list, and the badge
        // that finds it again. "{hoje}" in a badge is replaced by today's date in the test.
        // Company 2 works with whole carcasses, so its badge is the number alone, without a date
        // or a half.
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("cracha"); // read again after the reversal
        // The demo weighs every classified half: the half to reverse is one the scale has not
        // weighed yet, the only row of the list.
        QTest::newRow("half A") << 1
                                << QStringList{QStringLiteral(
                                       "UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL WHERE "
                                       "id_registro_abate = 9")}
                                << 9 << QStringLiteral("A") << QStringLiteral("0109{hoje}A");
        QTest::newRow("half B")
            << 1
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.registro_abate SET data_class_banda_b = LOCALTIMESTAMP(0), "
                   "id_carcaca_pesagem = NULL WHERE id_registro_abate = 8")}
            << 8 << QStringLiteral("B") << QStringLiteral("0108{hoje}B");
        QTest::newRow("whole carcass")
            << 2
            << QStringList{QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL "
                                          "WHERE id_registro_abate = 35")}
            << 35 << QStringLiteral("AB") << QStringLiteral("0105");
    }
    void reversal()
    {
        QFETCH(int, empresa);
        QFETCH(QStringList, preparo);
        QFETCH(int, id);
        QFETCH(QString, banda);
        QFETCH(QString, cracha);
        setup(preparo);
        auto form = tela(empresa);
        // A reference to the station's own list, not a copy, so the loop after the reversal reads
        // the rows as they are by then.
        const ListaDados& lista = form->estacao().progresso.Q_CarcacasClassificadas;
        QCOMPARE(lista.valor(0, QStringLiteral("ID_REGISTRO_ABATE")).toInt(), id);
        QCOMPARE(lista.valor(0, QStringLiteral("BANDA")).toString(), banda);
        auto watcher = observar();
        // The question is accepted by the watcher's default answer before click() returns, so the
        // reversal is finished on the next line.
        form->bEstorno->click();
        QCOMPARE(vistos, QStringList{EstornoClassificacao::perguntaEstorno()});
        // The half left the list and the lookup finds it again.
        for (int i = 0; i < lista.linhas(); ++i)
            QVERIFY(!(lista.valor(i, QStringLiteral("ID_REGISTRO_ABATE")).toInt() == id &&
                      lista.valor(i, QStringLiteral("BANDA")).toString() == banda));
        // Looks the half up by its badge again, now that the reversal has made it available for
        // classification.
        form->EditCracha->setText(QString(cracha).replace(QStringLiteral("{hoje}"), fixture.today()));
        form->LocalizaRegistroAbate();
        QCOMPARE(form->estacao().registro.valor(QStringLiteral("ID_REGISTRO_ABATE")).toInt(), id);
        // The log is not among the kept tables, so its rows add up during the run. The three data
        // rows reverse different records, which is why each finds exactly one entry of its own.
        QCOMPARE(linha(QStringLiteral(
                           "SELECT count(*) FROM kolma.log_kolma WHERE action = 'ESTORNO' AND observacao = "
                           "'ID_REGISTRO_ABATE:%1; BANDA:%2'")
                           .arg(id)
                           .arg(banda)),
                 QStringLiteral("1"));
    }

    void reversalOnlyOfWhatWasShown_data()
    {
        // In both rows the reversal must end with one notice and leave the table untouched,
        // without even asking its question.
        QTest::addColumn<QByteArray>("estacaoTrabalho");
        QTest::addColumn<bool>("outraGravacao");
        QTest::addColumn<QString>("mensagem");
        // The prepared half is not in the list of workstation DIF01, so the button finds nothing
        // to reverse.
        QTest::newRow("nothing to reverse")
            << QByteArray("DIF01") << false << EstornoClassificacao::mensagemNadaEstornar();
        QTest::newRow("another station classified since")
            << QByteArray("ESTACAO01") << true << EstornoClassificacao::mensagemListaMudou();
    }
    void reversalOnlyOfWhatWasShown()
    {
        QFETCH(QByteArray, estacaoTrabalho);
        QFETCH(bool, outraGravacao);
        QFETCH(QString, mensagem);
        // Half A of record 9 waits for the scale: the one row the station shows.
        setup({QStringLiteral(
            "UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL WHERE id_registro_abate = 9")});
        // The screen opens before the other station's change is written, so in the second row its
        // list still shows half A of record 9 as the last one. That change is dated a minute
        // ahead, which makes half B the later classification.
        auto form = tela(1, estacaoTrabalho);
        if (outraGravacao)
            setup({QStringLiteral(
                "UPDATE kolma_pec.registro_abate SET classificado_banda_b = 1, "
                "id_endereco_almoxarifado_b = 2, data_class_banda_b = LOCALTIMESTAMP(0) + interval '1 "
                "minute' WHERE id_registro_abate = 9")});
        // One fingerprint of the whole table, every column of every row in key order. It is taken
        // after the other station's change, so any difference later comes from the button.
        const QString antes =
            linha(QStringLiteral("SELECT md5(string_agg(r::text, '|' ORDER BY id_registro_abate)) FROM "
                                 "kolma_pec.registro_abate r"));
        auto watcher = observar();
        form->bEstorno->click();
        QCOMPARE(vistos, QStringList{mensagem});
        QCOMPARE(linha(QStringLiteral("SELECT md5(string_agg(r::text, '|' ORDER BY id_registro_abate)) FROM "
                                      "kolma_pec.registro_abate r")),
                 antes);
    }

    // The panel follows the reversal whatever the address field shows: here the plant closed its
    // chambers meanwhile, and the panel must not keep showing one.
    void reversalAlwaysRefreshesThePanel()
    {
        setup({QStringLiteral(
            "UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL WHERE id_registro_abate = 9")});
        auto form = tela(1);
        QCOMPARE(form->lblCamara->text(), QStringLiteral("1 - CAMARA UE"));
        // Closed only now, after the screen has loaded its list and panel; the reversal has to
        // read both again to notice it.
        setup({QStringLiteral("UPDATE kolma_mat.camara SET ativo = 0")});
        auto watcher = observar();
        form->bEstorno->click();
        QCOMPARE(vistos, QStringList{EstornoClassificacao::perguntaEstorno()});
        // No chamber is active, so the reopened list is empty, and the panel must be blank instead
        // of still showing chamber 1.
        QCOMPARE(form->enderecamento().enderecamento().Q_Endereco.linhas(), 0);
        QCOMPARE(form->lblCamara->text(), QString());
        QCOMPARE(form->lblRestante->text(), QString());
    }

    // --- The notice timer never answers a question -------------------------------------------------

    void noticeTimerNeverAnswersAQuestion()
    {
        auto form = tela(1);
        bool respondida = false;
        // Runs once qWaitFor() below turns the event loop. Confirmar() does not return until the
        // question is answered, so respondida becomes true only after that.
        QTimer::singleShot(0, form.get(), [&] {
            // A notice closed by hand leaves the timer running.
            form->Timer2()->start();
            TF_Mensagem7::Confirmar(form.get(), EstornoClassificacao::perguntaEstorno());
            respondida = true;
        });
        // The watcher does not answer at once but leaves the question open for 3.5 seconds. The
        // dialog is the context of the delayed press, so nothing is pressed if it has gone by
        // then.
        ModalWatcher watcher([](QWidget* dialogo) {
            // Left alone for longer than the timer, then declined by the operator.
            QTimer::singleShot(3500, dialogo, [dialogo] { ModalWatcher::pressCancel(dialogo); });
        });
        // The limit of 10 seconds is well above the 3.5 seconds the answer takes.
        QVERIFY(QTest::qWaitFor([&] { return respondida; }, 10000));
        // The timer started before the question must no longer be running once the question is
        // over, or it could act on the next dialog.
        QVERIFY(!form->Timer2()->isActive());
    }

    // --- Many stations storing at once -------------------------------------------------------------

    void manyStationsNeverOverFill_data()
    {
        // guardados is how many of the six stations may succeed. The even stations store species 1
        // and the odd ones especieImpar, so a row with 1 there has all stations storing the same
        // product.
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<int>("endereco");
        QTest::addColumn<int>("especieImpar"); // species of the odd stations (the others store BOI)
        QTest::addColumn<int>("guardados");
        // Company 2 stores whole carcasses: one free place takes exactly one.
        QTest::newRow("single address, one free position")
            << QStringList{QStringLiteral("UPDATE kolma_mat.endereco_almoxarifado SET tipo_endereco = 'U', "
                                          "numero_posicoes = 1 WHERE "
                                          "id_endereco_almoxarifado = 17")}
            << 17 << 1 << 1;
        // The address itself has room here and the chamber is the limit: with a capacity of 1, one
        // whole carcass fills it.
        QTest::newRow("chamber one place from capacity")
            << QStringList{QStringLiteral("UPDATE kolma_mat.camara SET capacidade = 1 WHERE id_camara = 7")}
            << 18 << 1 << 1;
        // An empty one-product address, BOI and TOURO at once: only the first product's stand.
        QTest::newRow("one product only, two products at once")
            << QStringList{QStringLiteral(
                               "UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = NULL, "
                               "id_endereco_almoxarifado_b = NULL WHERE 8 IN "
                               "(id_endereco_almoxarifado, id_endereco_almoxarifado_b)"),
                           QStringLiteral(
                               "UPDATE kolma_pec.carcaca_pesagem SET id_endereco_almoxarifado = NULL, "
                               "id_endereco_almoxarifado_b = NULL WHERE 8 IN "
                               "(id_endereco_almoxarifado, id_endereco_almoxarifado_b)")}
            << 8 << 4 << 3;
    }
    // Six threads, each a station with its own session, store their own carcass into the same
    // place at the same time. Each writes its record first and asks for the place last, so the
    // reservation has to see what the others have committed. The count of accepted stations and
    // the stored rows must agree.
    void manyStationsNeverOverFill()
    {
        QFETCH(QStringList, preparo);
        QFETCH(int, endereco);
        QFETCH(int, especieImpar);
        QFETCH(int, guardados);
        setup(preparo);
        constexpr int kEstacoes = 6;
        // A starting line: every thread adds itself once its session is open, then waits until all
        // six have. Opening a session takes different times, and without this the first station
        // could be finished before the last one begins.
        std::atomic<int> prontas{0};
        std::atomic<int> aceitas{0};
        std::vector<std::thread> estacoes;
        estacoes.reserve(kEstacoes);
        for (int i = 0; i < kEstacoes; ++i) {
            estacoes.emplace_back([&, i] {
                auto sessaoEstacao = sessao(QStringLiteral("estacao%1").arg(i));
                Connection& c = sessaoEstacao->DBXConnection;
                TelaGravada tela;
                Enderecamento end(c, tela);
                ++prontas;
                while (prontas < kEstacoes)
                    std::this_thread::yield();
                c.beginTransaction();
                try {
                    // The half is written first; the rest of the save takes a moment; the chamber
                    // is taken last, for the commit.
                    const int especie = i % 2 == 1 ? especieImpar : 1;
                    // Station i writes record 36 + i, so the six use records 36 to 41 and no two
                    // wait for the same row. What they compete for is the address or its chamber.
                    Query grava(c, QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado = 1, "
                                                  "id_especie = :S, id_endereco_almoxarifado = :E WHERE "
                                                  "id_registro_abate = :ID"));
                    grava.bind(QStringLiteral("S"), especie);
                    grava.bind(QStringLiteral("E"), endereco);
                    grava.bind(QStringLiteral("ID"), 36 + i);
                    grava.exec();
                    // Keeps the written record uncommitted for a moment, so the six transactions
                    // overlap when the first one asks for the place.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    Enderecamento::Reservando reserva;
                    reserva.idEndereco = endereco;
                    reserva.dataAbate = QDate::currentDate();
                    reserva.validaPosicao = true;
                    reserva.idEspecieGado = especie;
                    // AB stands for the whole carcass, the way company 2 stores.
                    reserva.metade = {36 + i, QStringLiteral("AB")};
                    // A result that tests false means that the place was granted. The station is
                    // counted after its commit, so aceitas holds only carcasses that really stay.
                    if (!end.reservar(reserva)) {
                        c.commit();
                        ++aceitas;
                    } else {
                        // A refused station also undoes the record it wrote above, which already
                        // names the address.
                        c.rollback();
                    }
                } catch (const AppError&) {
                    c.rollback();
                }
            });
        }
        for (std::thread& t : estacoes)
            t.join();
        // Checked twice, by what the stations were told and by what the table holds. With BOI and
        // TOURO at once, either product may come first, and its three stations are the ones that
        // stand.
        QCOMPARE(aceitas.load(), guardados);
        QCOMPARE(
            linha(QStringLiteral(
                      "SELECT count(*) FROM kolma_pec.registro_abate WHERE id_endereco_almoxarifado = %1 "
                      "AND id_registro_abate BETWEEN 36 AND %2")
                      .arg(endereco)
                      .arg(36 + kEstacoes - 1))
                .toInt(),
            guardados);
        // The carcasses stored at the address must be of a single species. This matters for the
        // row with two products; in the others all six stations store species 1.
        QCOMPARE(linha(QStringLiteral("SELECT count(DISTINCT id_especie) FROM kolma_pec.registro_abate WHERE "
                                      "id_endereco_almoxarifado = %1 AND id_registro_abate BETWEEN 36 AND 41")
                           .arg(endereco)),
                 QStringLiteral("1"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestAddressing)
#include "tst_addressing.moc"
