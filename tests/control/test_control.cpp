// The control interface: apart from sockets, each route, the status codes
// and the refusals a client gets, on a fake simulator with a real fleet, and
// its key, vadrel.token, in a real program folder. Then on real sockets on
// the loopback: clients as curl or a script are (each in a thread of its
// own, blocking, while the test runs the server's event loop), Qt's
// WebSocket client for the events, and hostile ones: a 10 MB body, a body in
// chunks, an endless head, a thousand idle connections, slow requests, a
// WebSocket that never reads, requests without the key or from another
// site. The time limits run on a clock the test moves.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <tuple>

#include "../outputs/loopback.h"
#include "config/program_folder.h"
#include "control/access.h"
#include "control/control_api.h"
#include "control/control_json.h"
#include "control/control_server.h"
#include "control/control_token.h"
#include "control/http_head.h"
#include "fake_target.h"
#include "http_check.h"
#include "sky/sky_options.h"
#include "support/scratch_folder.h"

namespace vadrel::testing {
namespace {

using Method = QHttpServerRequest::Method;

constexpr const char* json = "application/json";

// The routes on a fake simulator: the reply to a request.
class Api : public ::testing::Test {
protected:
    FakeTarget target;
    ApiReply ask(Method method, const char* path, const char* body = "", const char* type = json) {
        return answer({method, QString::fromUtf8(path), type, body, {}}, target);
    }
};

TEST_F(Api, EachRouteAnswersWithItsStatusAndField) {
    const std::tuple<const char*, Method, const char*, const char*, int, const char*, const char*> rows[] = {
        // name, method, path, body, status, "campo" of a refusal (nullptr for a success), Content-Type
        {"last_vehicle", Method::Get, "/api/v1/mezzi/20", "", 200, nullptr, json},
        {"vehicle_huge_number", Method::Get, "/api/v1/mezzi/99999999999999999999", "", 404, "", json},
        {"vehicle_negative", Method::Get, "/api/v1/mezzi/-1", "", 404, "", json},
        {"trailing_slash", Method::Get, "/api/v1/stato/", "", 404, "", json},
        {"path_outside_the_api", Method::Get, "/etc/passwd", "", 404, "", json},
        {"events_without_upgrade", Method::Get, "/api/v1/eventi", "", 426, "", json},
        {"course_360", Method::Patch, "/api/v1/mezzi/3", R"({"rotta": 360})", 200, nullptr, json},
        {"course_as_text", Method::Patch, "/api/v1/mezzi/3", R"({"rotta": "90"})", 400, "rotta", json},
        {"unit_knots", Method::Patch, "/api/v1/mezzi/3", R"({"unita": "nodi", "velocita": 12})", 200, nullptr, json},
        {"unit_unknown", Method::Patch, "/api/v1/mezzi/3", R"({"unita": "mph"})", 400, "unita", json},
        {"unknown_field", Method::Patch, "/api/v1/mezzi/3", R"({"altezza": 3})", 400, "altezza", json},
        {"latitude_past_the_pole", Method::Patch, "/api/v1/mezzi/3", R"({"lat": 95})", 400, "lat", json},
        {"longitude_past_180", Method::Patch, "/api/v1/mezzi/3", R"({"lon": -180.5})", 400, "lon", json},
        {"position_both_ways", Method::Patch, "/api/v1/mezzi/3",
            R"({"posizione": "45 N", "lat": 45})", 400, "posizione", json},
        {"not_json_by_type", Method::Patch, "/api/v1/mezzi/3", R"({"rotta": 90})", 415, "", "text/plain"},
        {"json_with_charset", Method::Patch, "/api/v1/mezzi/3",
            R"({"rotta": 90})", 200, nullptr, "application/json; charset=utf-8"},
        {"no_type_but_json", Method::Patch, "/api/v1/mezzi/3", R"({"rotta": 90})", 200, nullptr, ""},
        {"empty_body", Method::Patch, "/api/v1/mezzi/3", "", 415, "", json},
        {"json_array", Method::Patch, "/api/v1/mezzi/3", "[1, 2]", 400, "", json},
        {"stop", Method::Put, "/api/v1/trasmissione", R"({"attiva": false})", 200, nullptr, json},
        {"stop_as_text", Method::Put, "/api/v1/trasmissione", R"({"attiva": "no"})", 400, "attiva", json},
        {"stop_missing", Method::Put, "/api/v1/trasmissione", "{}", 400, "attiva", json},
        {"port", Method::Get, "/api/v1/porta", "", 200, nullptr, json},
        {"port_4", Method::Put, "/api/v1/porta", R"({"numero": 4})", 200, nullptr, json},
        {"port_5", Method::Put, "/api/v1/porta", R"({"numero": 5})", 400, "numero", json},
        {"port_fraction", Method::Put, "/api/v1/porta", R"({"numero": 1.5})", 400, "numero", json},
        {"port_as_text", Method::Put, "/api/v1/porta", R"({"numero": "COM1"})", 400, "numero", json},
        {"port_huge", Method::Put, "/api/v1/porta", R"({"numero": 1e300})", 400, "numero", json},
        {"port_with_a_bad_speed", Method::Put, "/api/v1/porta", R"({"numero": 1, "baud": 1200})", 400, "baud", json},
        {"port_nothing", Method::Put, "/api/v1/porta", "{}", 400, "numero", json},
        {"port_unknown_field", Method::Put, "/api/v1/porta", R"({"parita": "N"})", 400, "parita", json},
        {"port_stop_as_text", Method::Put, "/api/v1/porta", R"({"trasmissione": "no"})", 400, "trasmissione", json},
        {"mode_unknown", Method::Put, "/api/v1/modo", R"({"modo": "nmea"})", 400, "modo", json},
        {"vehicles_zero", Method::Put, "/api/v1/modo", R"({"modo": "multi", "mezzi": 0})", 400, "mezzi", json},
        {"vehicles_fraction", Method::Put, "/api/v1/modo", R"({"modo": "multi", "mezzi": 2.5})", 400, "mezzi", json},
        {"vehicles_past_the_cycle", Method::Put, "/api/v1/modo",
            R"({"modo": "multi", "mezzi": 20})", 400, "mezzi", json},
        {"receiver", Method::Patch, "/api/v1/ricevitore",
            R"({"utc": true, "frasi": "complete", "quota": 120})", 200, nullptr, json},
        {"altitude_too_high", Method::Patch, "/api/v1/ricevitore", R"({"quota": 200000})", 400, "quota", json},
        {"faults", Method::Patch, "/api/v1/ricevitore",
            R"({"guasti": {"attivi": true, "perdita": 0.1, "seme": 7}})", 200, nullptr, json},
        {"fault_rate_past_1", Method::Patch, "/api/v1/ricevitore",
            R"({"guasti": {"perdita": 2}})", 400, "guasti", json},
        {"fault_seed_negative", Method::Patch, "/api/v1/ricevitore",
            R"({"guasti": {"seme": -1}})", 400, "guasti.seme", json},
        {"fault_unknown_field", Method::Patch, "/api/v1/ricevitore",
            R"({"guasti": {"ritardo": 1}})", 400, "guasti.ritardo", json},
        {"sentences_unknown", Method::Patch, "/api/v1/ricevitore", R"({"frasi": "tutte"})", 400, "frasi", json},
        {"clock_read", Method::Get, "/api/v1/tempo", "", 200, nullptr, json},
        {"clock_rate", Method::Patch, "/api/v1/tempo", R"({"velocita_tempo": 10})", 200, nullptr, json},
        {"clock_slowest", Method::Patch, "/api/v1/tempo", R"({"velocita_tempo": 0.1})", 200, nullptr, json},
        {"clock_max_paused", Method::Patch, "/api/v1/tempo",
            R"({"velocita_tempo": "max", "in_pausa": true})", 200, nullptr, json},
        {"clock_too_fast", Method::Patch, "/api/v1/tempo", R"({"velocita_tempo": 1000.5})", 400, "velocita_tempo", json},
        {"clock_too_slow", Method::Patch, "/api/v1/tempo", R"({"velocita_tempo": 0.05})", 400, "velocita_tempo", json},
        {"clock_as_word", Method::Patch, "/api/v1/tempo", R"({"velocita_tempo": "veloce"})", 400, "velocita_tempo", json},
        {"clock_pause_as_text", Method::Patch, "/api/v1/tempo", R"({"in_pausa": "si"})", 400, "in_pausa", json},
        {"clock_nothing", Method::Patch, "/api/v1/tempo", "{}", 400, "velocita_tempo", json},
        {"clock_unknown_field", Method::Patch, "/api/v1/tempo", R"({"inizio": "2016"})", 400, "inizio", json},
        {"index", Method::Get, "/api/v1", "", 200, nullptr, json},
        {"index_slash", Method::Get, "/api/v1/", "", 404, "", json},
        {"vehicles", Method::Get, "/api/v1/mezzi", "", 200, nullptr, json},
        {"receiver_read", Method::Get, "/api/v1/ricevitore", "", 200, nullptr, json},
        {"sky", Method::Patch, "/api/v1/ricevitore",
            R"({"satelliti": true, "maschera": 12.5, "ostacoli": "200-340:40,0-30:15", "rumore": 3,
                "frequenza": 5, "talker": "GN", "elenco_frasi": "RMC,GGA,GSV"})", 200, nullptr, json},
        {"sky_defaults_again", Method::Patch, "/api/v1/ricevitore",
            R"({"ostacoli": "", "elenco_frasi": ""})", 200, nullptr, json},
        {"satellites_as_text", Method::Patch, "/api/v1/ricevitore", R"({"satelliti": "si"})", 400, "satelliti", json},
        {"mask_past_90", Method::Patch, "/api/v1/ricevitore", R"({"maschera": 91})", 400, "maschera", json},
        {"mask_negative", Method::Patch, "/api/v1/ricevitore", R"({"maschera": -0.5})", 400, "maschera", json},
        {"mask_as_text", Method::Patch, "/api/v1/ricevitore", R"({"maschera": "10"})", 400, "maschera", json},
        {"obstruction_no_elevation", Method::Patch, "/api/v1/ricevitore",
            R"({"ostacoli": "200-340"})", 400, "ostacoli", json},
        {"obstruction_trailing_comma", Method::Patch, "/api/v1/ricevitore",
            R"({"ostacoli": "200-340:40,"})", 400, "ostacoli", json},
        {"noise_past_the_most", Method::Patch, "/api/v1/ricevitore", R"({"rumore": 1000.5})", 400, "rumore", json},
        {"rate_3", Method::Patch, "/api/v1/ricevitore", R"({"frequenza": 3})", 400, "frequenza", json},
        {"rate_fraction", Method::Patch, "/api/v1/ricevitore", R"({"frequenza": 2.5})", 400, "frequenza", json},
        {"talker_gl", Method::Patch, "/api/v1/ricevitore", R"({"talker": "GL"})", 400, "talker", json},
        {"list_without_rmc", Method::Patch, "/api/v1/ricevitore",
            R"({"elenco_frasi": "GGA,GSV"})", 400, "elenco_frasi", json},
        {"list_twice", Method::Patch, "/api/v1/ricevitore",
            R"({"elenco_frasi": "RMC,GGA,RMC"})", 400, "elenco_frasi", json},
        {"fix_outage", Method::Patch, "/api/v1/ricevitore",
            R"({"guasti": {"perdita_fix": "30/300"}})", 200, nullptr, json},
        {"fix_outage_longer_than_its_period", Method::Patch, "/api/v1/ricevitore",
            R"({"guasti": {"perdita_fix": "300/30"}})", 400, "guasti.perdita_fix", json},
        {"ais_read", Method::Get, "/api/v1/ais", "", 200, nullptr, json},
        {"encounter_without_vehicle", Method::Post, "/api/v1/ais/incontri", R"({"cpa": 0.5, "tcpa": 6})", 400, "mezzo", json},
        {"encounter_vehicle_21", Method::Post, "/api/v1/ais/incontri",
            R"({"mezzo": 21, "cpa": 0.5, "tcpa": 6})", 400, "mezzo", json},
        {"encounter_vehicle_fraction", Method::Post, "/api/v1/ais/incontri",
            R"({"mezzo": 1.5, "cpa": 0.5, "tcpa": 6})", 400, "mezzo", json},
        {"encounter_cpa_negative", Method::Post, "/api/v1/ais/incontri",
            R"({"mezzo": 1, "cpa": -0.5, "tcpa": 6})", 400, "cpa", json},
        {"encounter_tcpa_zero", Method::Post, "/api/v1/ais/incontri", R"({"mezzo": 1, "cpa": 0.5, "tcpa": 0})", 400, "tcpa", json},
        {"encounter_side_unknown", Method::Post, "/api/v1/ais/incontri",
            R"({"mezzo": 1, "cpa": 0.5, "tcpa": 6, "lato": "babordo"})", 400, "lato", json},
        {"encounter_unknown_field", Method::Post, "/api/v1/ais/incontri",
            R"({"mezzo": 1, "cpa": 0.5, "tcpa": 6, "rotta": 90})", 400, "rotta", json},
        {"encounter_no_relative_motion", Method::Post, "/api/v1/ais/incontri",
            R"({"mezzo": 5, "cpa": 0.5, "tcpa": 6})", 400, "incontro", json},
        {"encounter_with_vehicle_3", Method::Post, "/api/v1/ais/incontri",
            R"({"mezzo": 3, "cpa": 0.5, "tcpa": 6, "lato": "sinistra"})", 200, nullptr, json},
        {"ais_on", Method::Patch, "/api/v1/ais",
            R"({"attivi": true, "nave_propria": true, "statici_subito": true})", 200, nullptr, json},
        {"ais_as_text", Method::Patch, "/api/v1/ais", R"({"attivi": "true"})", 400, "attivi", json},
        {"ais_unknown", Method::Patch, "/api/v1/ais", R"({"mezzi": []})", 400, "mezzi", json},
        {"identity", Method::Patch, "/api/v1/mezzi/3",
            R"({"ais": {"mmsi": "247000003", "classe": "B", "nome": "Libeccio", "tipo": 37, "nominativo": "IABC"}})",
            200, nullptr, json},
        {"identity_not_an_object", Method::Patch, "/api/v1/mezzi/3", R"({"ais": "247000003"})", 400, "ais", json},
        {"mmsi_ten_digits", Method::Patch, "/api/v1/mezzi/3",
            R"({"ais": {"mmsi": "2470000031"}})", 400, "ais.mmsi", json},
        {"mmsi_zero", Method::Patch, "/api/v1/mezzi/3", R"({"ais": {"mmsi": "000000000"}})", 400, "ais.mmsi", json},
        {"mmsi_as_number", Method::Patch, "/api/v1/mezzi/3", R"({"ais": {"mmsi": 247000003}})", 400, "ais.mmsi", json},
        {"mmsi_of_another_vehicle", Method::Patch, "/api/v1/mezzi/3",
            R"({"ais": {"mmsi": "900000004"}})", 400, "ais.mmsi", json},
        {"class_c", Method::Patch, "/api/v1/mezzi/3", R"({"ais": {"classe": "C"}})", 400, "ais.classe", json},
        {"type_100", Method::Patch, "/api/v1/mezzi/3", R"({"ais": {"tipo": 100}})", 400, "ais.tipo", json},
        {"type_fraction", Method::Patch, "/api/v1/mezzi/3", R"({"ais": {"tipo": 36.5}})", 400, "ais.tipo", json},
        {"name_21_letters", Method::Patch, "/api/v1/mezzi/3",
            R"({"ais": {"nome": "ABCDEFGHIJKLMNOPQRSTU"}})", 400, "ais.nome", json},
        {"call_sign_8", Method::Patch, "/api/v1/mezzi/3",
            R"({"ais": {"nominativo": "IABCDEFG"}})", 400, "ais.nominativo", json},
        {"identity_unknown_field", Method::Patch, "/api/v1/mezzi/3",
            R"({"ais": {"bandiera": "IT"}})", 400, "ais.bandiera", json},
        {"pilot_read", Method::Get, "/api/v1/pilota", "", 200, nullptr, json},
        {"pilot_on_at_10", Method::Patch, "/api/v1/pilota", R"({"attivo": true, "virata": 10})", 200, nullptr, json},
        {"pilot_rate_0", Method::Patch, "/api/v1/pilota", R"({"virata": 0})", 400, "virata", json},
        {"pilot_rate_as_text", Method::Patch, "/api/v1/pilota", R"({"virata": "10"})", 400, "virata", json},
        {"pilot_on_as_text", Method::Patch, "/api/v1/pilota", R"({"attivo": "si"})", 400, "attivo", json},
        {"pilot_heading_read_only", Method::Patch, "/api/v1/pilota", R"({"rotta_chiesta": 90})", 400,
            "rotta_chiesta", json},
    };
    for (const auto& [name, method, path, body, status, field, type] : rows) {
        const int changes = target.changes;
        const ApiReply reply = ask(method, path, body, type);
        EXPECT_EQ(reply.status, status) << name << ": " << QJsonDocument(reply.body).toJson().toStdString();
        if (field != nullptr) {
            EXPECT_EQ(reply.body.value("campo").toString().toStdString(), field) << name;
            EXPECT_FALSE(reply.body.value("errore").toString().isEmpty()) << name;
            EXPECT_EQ(target.changes, changes) << name << ": a refused change changes nothing";
        } else {
            // The link's own "errore" is why its port is closed, not a refusal.
            const bool link = std::string_view(path) == "/api/v1/porta";
            EXPECT_FALSE(reply.body.contains(link ? "campo" : "errore")) << name;
        }
    }
}

// A route's name the kept file could not give back is refused at once, with
// its field; a route given but not kept says so, and why.
TEST_F(Api, ARouteSaysWhetherItIsKeptAndALongNameIsRefused) {
    struct FullDisk final : RouteKeeper {
        std::optional<std::string> keep(std::size_t, const Route&, const FollowOptions&, const RouteProgress&) override {
            return "vadrel.percorso.3: scrittura non riuscita: il disco è pieno";
        }
        std::optional<std::string> forget(std::size_t) override { return std::string(); }
    } full;
    const auto route_named = [](std::size_t chars) {
        return R"({"nome": ")" + std::string(chars, 'n') + R"(", "punti": [{"lat": 45, "lon": 9}]})";
    };
    const std::string longest = route_named(Route::max_name_chars), longer = route_named(Route::max_name_chars + 1);
    const ApiReply refused = ask(Method::Put, "/api/v1/mezzi/3/percorso", longer.c_str());
    EXPECT_EQ(std::pair(refused.status, refused.body.value("campo").toString()), std::pair(400, QString("nome")));
    EXPECT_FALSE(target.routes.has_route(3));

    const ApiReply kept = ask(Method::Put, "/api/v1/mezzi/3/percorso", longest.c_str());
    EXPECT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body.value("nome").toString().size(), static_cast<qsizetype>(Route::max_name_chars));
    EXPECT_EQ(std::pair(kept.body.value("tenuto"), kept.body.contains("perche_non_tenuto")),
              std::pair(QJsonValue(true), false));

    target.routes.set_keeper(&full);
    const ApiReply followed = ask(Method::Put, "/api/v1/mezzi/3/percorso", longest.c_str());
    EXPECT_EQ(std::pair(followed.status, followed.body.value("tenuto")), std::pair(200, QJsonValue(false)));
    EXPECT_EQ(followed.body.value("perche_non_tenuto").toString().toStdString(),
              "vadrel.percorso.3: scrittura non riuscita: il disco è pieno");
    EXPECT_EQ(ask(Method::Get, "/api/v1/mezzi/3/percorso").body.value("tenuto"), QJsonValue(false)) << "GET says it too";
    target.routes.set_keeper(nullptr);
}

TEST_F(Api, MethodNotAllowedNamesTheMethodsOfThePath) {
    const ApiReply reply = ask(Method::Post, "/api/v1/mezzi/3", "{}");
    EXPECT_EQ(reply.headers, (std::vector<std::pair<QByteArray, QByteArray>>{{"Allow", "GET, PATCH"}}));
}

// What a refusal says of the value it was given: the value itself, never a
// rounding that hides why, nor hundreds of digits; the cycle's one rule.
TEST_F(Api, RefusalsNameTheValueAsGivenAndBounded) {
    const std::tuple<Method, const char*, const char*, const char*> rows[] = {
        // method, path, body, the reason's text
        {Method::Patch, "/api/v1/mezzi/3", R"({"rotta": 360.0000001})", "la rotta va da 0 a 360 gradi, non 360.0000001"},
        {Method::Patch, "/api/v1/mezzi/3", R"({"rotta": -1e-300})", "la rotta va da 0 a 360 gradi, non -1e-300"},
        {Method::Patch, "/api/v1/mezzi/3", R"({"velocita": 1e308})",
         "la velocità 1e+308 non sta nel campo della tabella (da -32768 a 32767)"},
        {Method::Patch, "/api/v1/ricevitore", R"({"guasti": {"perdita": 1.0000001}})",
         "perdita vuole una frazione da 0 a 1, non 1.0000001"},
        {Method::Put, "/api/v1/modo", R"({"modo": "multi", "mezzi": 20})",
         "il ciclo multiutente serve un numero intero di mezzi da 1 a 19, non 20"},
        {Method::Put, "/api/v1/modo", R"({"modo": "gps", "mezzi": 22})",
         "il ciclo multiutente serve un numero intero di mezzi da 1 a 19, non 22"},
        {Method::Put, "/api/v1/modo", R"({"modo": "multi", "mezzi": 2.5})",
         "il ciclo multiutente serve un numero intero di mezzi da 1 a 19, non 2.5"},
        // JSON's errors where the reader stopped (just past what it could
        // not take), in characters: "à" is one.
        {Method::Patch, "/api/v1/mezzi/3", "{\"rotta\": 90,\n  \"velocita\": 1x}",
         "il corpo della richiesta non è JSON valido (riga 2, colonna 17)"},
        {Method::Patch, "/api/v1/mezzi/3", "{\"posizione\": \"città\", \"x\": }",
         "il corpo della richiesta non è JSON valido (riga 1, colonna 30)"},
    };
    for (const auto& [method, path, body, says] : rows) {
        EXPECT_EQ(ask(method, path, body).body.value("errore").toString().toStdString(), says) << body;
    }
    EXPECT_EQ(ask(Method::Put, "/api/v1/modo", R"({"modo": "multi", "mezzi": 19})").status, 200);
    EXPECT_EQ(target.fleet.cycle(), 19);
}

// A method Qt's server does not know reaches the listener only: the refusal
// names it as sent, made safe to show.
TEST(MethodRefusal, NamesTheMethodOrTheMissingPath) {
    const ApiReply put = method_refusal(shown_text("PROPFIND\x1b[2J", max_method_bytes), "/api/v1/stato");
    EXPECT_EQ(put.status, 405);
    EXPECT_EQ(put.body.value("errore").toString(), "il metodo PROPFIND\\x1b[2J non è ammesso qui: i metodi sono GET");
    EXPECT_EQ(put.headers, (std::vector<std::pair<QByteArray, QByteArray>>{{"Allow", "GET"}}));
    EXPECT_EQ(method_refusal("LOCK", "/api/v1/nulla").status, 404);
    EXPECT_EQ(shown_text(std::string(40, 'A'), max_method_bytes), std::string(32, 'A') + "...");
}

// The head as the listener reads it before Qt's server.
TEST(RequestHead, LengthsMethodsAndKeepingAlive) {
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    const std::tuple<const char*, std::string, std::int64_t, bool, bool, bool> rows[] = {
        // name, head, length, length unclear, chunked, keeps alive
        {"plain", "GET / HTTP/1.1\r\nHost: a", -1, false, false, true},
        {"one length", "PUT / HTTP/1.1\r\nContent-Length: 12", 12, false, false, true},
        {"two lengths, two values", "PUT / HTTP/1.1\r\nContent-Length: 12\r\ncontent-length: 200000", 200000, true,
         false, true},
        {"two values, the larger first", "PUT / HTTP/1.1\r\nContent-Length: 9\r\nContent-Length: 5", 5, true, false, true},
        {"the same twice", "PUT / HTTP/1.1\r\nContent-Length: 7\r\nContent-Length: 007", 7, false, false, true},
        {"a list of two values", "PUT / HTTP/1.1\r\nContent-Length: 5, 7", 7, true, false, true},
        {"a list of one value", "PUT / HTTP/1.1\r\nContent-Length: 5,5", 5, false, false, true},
        {"not a number", "PUT / HTTP/1.1\r\nContent-Length: -5", -1, true, false, true},
        {"empty", "PUT / HTTP/1.1\r\nContent-Length:", -1, true, false, true},
        {"beyond any number", "PUT / HTTP/1.1\r\nContent-Length: 99999999999999999999999", big, false, false, true},
        {"chunked and a length", "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5", 5, false, true,
         true},
        {"identity", "PUT / HTTP/1.1\r\nTransfer-Encoding: identity", -1, false, false, true},
        {"1.0 closes", "GET / HTTP/1.0", -1, false, false, false},
        {"1.0 kept alive", "GET / HTTP/1.0\r\nConnection: Keep-Alive", -1, false, false, true},
        {"1.1 closed", "GET / HTTP/1.1\r\nConnection: foo, close", -1, false, false, false},
        {"bare newlines", "GET / HTTP/1.0\nConnection: keep-alive\nContent-Length: 3", 3, false, false, true},
    };
    for (const auto& [name, head, length, unclear, chunked, keep] : rows) {
        const RequestHead facts = read_request_head(head);
        EXPECT_EQ(std::tuple(facts.length, facts.length_unclear, facts.chunked, facts.keep_alive),
                  std::tuple(length, unclear, chunked, keep))
            << name;
    }
    const RequestHead line = read_request_head("PUT  /api/v1/mezzi/3/percorso?fine=ciclo HTTP/1.1");
    EXPECT_EQ(std::tuple(line.method, line.target, line.version),
              std::tuple(std::string("PUT"), std::string("/api/v1/mezzi/3/percorso?fine=ciclo"), std::string("HTTP/1.1")));
    EXPECT_FALSE(known_method("PROPFIND"));
    EXPECT_FALSE(known_method("get"));
    EXPECT_TRUE(known_method("PATCH"));
}

TEST(RequestHead, EndsAtTheFirstBlankLine) {
    const std::tuple<const char*, std::optional<std::pair<std::size_t, std::size_t>>> rows[] = {
        // bytes, where the head lies (start, end)
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\nbody\r\n\r\n", std::pair(0, 23)},
        {"\r\n\nGET / HTTP/1.1\n\n", std::pair(3, 17)},
        {"GET / HTTP/1.1\r\nA: b\n\r\n\r\n", std::pair(0, 21)},
        {"GET / HTTP/1.1\r\nHost: a\r\n", std::nullopt},
        {"\r\n\r\n", std::nullopt},
    };
    for (const auto& [bytes, where] : rows) {
        const auto span = head_end(bytes);
        EXPECT_EQ(span ? std::optional(std::pair(span->start, span->end)) : std::nullopt, where) << bytes;
    }
}

// The fuzzer's seed corpus holds what the fuzzer checks.
TEST(HttpCorpus, EveryFileHoldsWhatTheFuzzerChecks) {
    ASSERT_FALSE(std::filesystem::is_empty(VADREL_HTTP_CORPUS)) << "the seed corpus is there";
    for (const auto& entry : std::filesystem::directory_iterator(VADREL_HTTP_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        EXPECT_EQ(fuzzing::check_request(std::string{std::istreambuf_iterator<char>(in), {}}), "") << entry.path();
    }
}

TEST_F(Api, ChangesRefusedWhileALogIsReplayedReadsStillServed) {
    target.replay = true;
    const std::tuple<Method, const char*, const char*, int> rows[] = {
        {Method::Put, "/api/v1/trasmissione", R"({"attiva": false})", 409},
        {Method::Put, "/api/v1/modo", R"({"modo": "radio"})", 409},
        {Method::Put, "/api/v1/porta", R"({"numero": 1})", 409},
        {Method::Get, "/api/v1/porta", "", 200},
        {Method::Patch, "/api/v1/ricevitore", R"({"utc": true})", 409},
        {Method::Get, "/api/v1/stato", "", 200},
    };
    for (const auto& [method, path, body, status] : rows)
        EXPECT_EQ(ask(method, path, body).status, status) << path;
    EXPECT_EQ(target.changes, 0);
}

TEST_F(Api, RefusedPatchLeavesTheVehicleAsItWas) {
    ASSERT_EQ(ask(Method::Patch, "/api/v1/mezzi/4", R"({"rotta": 45, "velocita": 10})").status, 200);
    const Vehicle before = target.fleet.vehicle(4);
    const ApiReply reply =
        ask(Method::Patch, "/api/v1/mezzi/4", R"({"posizione": "45 N 9 E", "rotta": 90, "velocita": 99999})");
    EXPECT_EQ(reply.body.value("errore").toString().toStdString(), speed_problem(99999)->reason) << "the fleet's own";
    EXPECT_TRUE(target.fleet.vehicle(4).same_values(before));
}

// A vehicle comes back to a ten-millionth of a degree: 1,7775' = 0.0296250°.
TEST_F(Api, PatchedVehicleComesBackToATenMillionthOfADegree) {
    const QJsonObject v = ask(Method::Patch, "/api/v1/mezzi/7", R"({"posizione": "44 01,7775 N 10 08,0623 E"})").body;
    EXPECT_EQ(std::pair(v.value("lat").toDouble(), v.value("lon").toDouble()), std::pair(44.0296250, 10.1343717));
}

TEST_F(Api, StateHoldsEveryVehicleAndTheSimulator) {
    target.fleet.set_mode(Mode::multi_user, nullptr);
    target.fleet.set_cycle(5, nullptr);
    const QJsonObject state = ask(Method::Get, "/api/v1/stato").body;
    EXPECT_EQ(state.value("modo").toString(), "multi");
    EXPECT_EQ(state.value("mezzi_in_uso").toInt(), 5);
    EXPECT_EQ(state.value("mezzi_mobili").toInt(), 5);
    EXPECT_EQ(state.value("porta").toObject().value("stato").toString(), "Tx OK");
    EXPECT_EQ(state.value("uscite").toArray()[0].toObject().value("client").toArray()[0].toString(), "127.0.0.1:40312");
    EXPECT_EQ(state.value("ricevitore").toObject().value("frasi").toString(), "rmc");
}

// The autopilot as JSON: what it heard, null for what it has not; a
// simulator without one says so, on its own path and in the state.
TEST_F(Api, PilotShowsWhatItHeardAndIsMissingWhereThereIsNone) {
    const QJsonObject pilot = ask(Method::Get, "/api/v1/pilota").body;
    EXPECT_EQ(pilot.value("rotta_chiesta").toDouble(), 90.0);
    EXPECT_EQ(pilot.value("verso").toString(), "WP1");
    EXPECT_EQ(pilot.value("fonte").toString(), "tcp 127.0.0.1:40312");
    EXPECT_TRUE(pilot.value("declinazione").isNull());
    EXPECT_EQ(pilot.value("xte").toObject().value("correggi").toString(), "R");
    EXPECT_EQ(ask(Method::Get, "/api/v1/stato").body.value("pilota").toObject(), pilot);
    ask(Method::Patch, "/api/v1/pilota", R"({"virata": 12.5})");
    EXPECT_EQ(target.pilot_state->turn_rate, 12.5);
    EXPECT_TRUE(target.pilot_state->on) << "what a change does not name stays";

    target.pilot_state->asked.reset();
    target.pilot_state->cross_track_nm.reset();
    const QJsonObject unheard = ask(Method::Get, "/api/v1/pilota").body;
    EXPECT_TRUE(unheard.value("rotta_chiesta").isNull());
    EXPECT_TRUE(unheard.value("xte").isNull());

    target.pilot_state.reset();
    EXPECT_EQ(ask(Method::Get, "/api/v1/pilota").status, 404);
    EXPECT_EQ(ask(Method::Patch, "/api/v1/pilota", R"({"attivo": true})").status, 400);
    EXPECT_FALSE(ask(Method::Get, "/api/v1/stato").body.contains("pilota"));
}

// The vehicles in use and why, as the fleet says them, through a run of
// mode changes with AIS targets on and "Numero di mezzi mobili" 4 (the
// current vehicle 1): a mode change keeps them unless it asks for another
// number; a refused one changes nothing.
TEST_F(Api, ModeChangesKeepTheVehiclesInUseUnlessAsked) {
    target.fleet.set_cycle(4, nullptr);
    target.fleet.set_current(1, nullptr);
    target.fleet.set_targets(true, nullptr);
    // the PUT /api/v1/modo body (nullptr: none), its status, "mezzi" of the
    // state and of the reply, "mezzi_mobili", each vehicle's "in_uso" (0 .. 4)
    const std::tuple<const char*, int, int, int, const char*> rows[] = {
        {nullptr, 200, 4, 4, "bersaglio AIS|attuale|bersaglio AIS|bersaglio AIS|"},
        {R"({"modo": "gps"})", 200, 4, 4, "bersaglio AIS|attuale|bersaglio AIS|bersaglio AIS|"},
        {R"({"modo": "radio"})", 200, 4, 4, "bersaglio AIS|attuale|bersaglio AIS|bersaglio AIS|"},
        {R"({"modo": "multi"})", 200, 4, 4, "ciclo|attuale,ciclo|ciclo|ciclo|"},
        {R"({"modo": "multi", "mezzi": 20})", 400, 4, 4, "ciclo|attuale,ciclo|ciclo|ciclo|"},
        {R"({"modo": "gps"})", 200, 4, 4, "bersaglio AIS|attuale|bersaglio AIS|bersaglio AIS|"},
        {R"({"modo": "gps", "mezzi": 2})", 200, 2, 2, "bersaglio AIS|attuale|||"},
    };
    for (const auto& [body, status, in_use, cycle, why] : rows) {
        const std::string name = body != nullptr ? body : "(no change)";
        if (body != nullptr) {
            const ApiReply reply = ask(Method::Put, "/api/v1/modo", body);
            EXPECT_EQ(reply.status, status) << name;
            if (status == 200) {
                EXPECT_EQ(reply.body.value("mezzi").toInt(), in_use) << name;
                EXPECT_EQ(reply.body.value("mezzi_mobili").toInt(), cycle) << name;
            }
        }
        const QJsonObject state = ask(Method::Get, "/api/v1/stato").body;
        EXPECT_EQ(state.value("mezzi_in_uso").toInt(), in_use) << name;
        EXPECT_EQ(state.value("mezzi_mobili").toInt(), cycle) << name;
        QStringList reasons;
        for (int n = 0; n < 5; ++n) {
            QStringList of_one;
            for (const QJsonValue reason : state.value("mezzi").toArray()[n].toObject().value("in_uso").toArray())
                of_one << reason.toString();
            reasons << of_one.join(QStringLiteral(","));
        }
        EXPECT_EQ(reasons.join(QStringLiteral("|")).toStdString(), why) << name;
    }
}

// The link through its routes, one change a row from where the last left
// it (the fake's COM 3 never opens): the link's own rules and state.
TEST_F(Api, PortRoutesChangeTheLinkAsItsButtonsDo) {
    // body of the PUT, status, "campo" of a refusal (or ""), then GET: numero, baud, aperta, stato, trasmissione
    const std::tuple<const char*, int, const char*, int, int, bool, const char*, bool> rows[] = {
        {R"({"numero": 1})", 200, "", 1, 4800, true, "Tx ok", true},
        {R"({"baud": 9600})", 200, "", 1, 9600, true, "Tx ok", true},
        {R"({"numero": 3})", 200, "", 0, 9600, false, "No tx", true},
        {R"({"baud": 2400})", 400, "baud", 0, 9600, false, "No tx", true},
        {R"({"numero": 4, "baud": 2400, "trasmissione": false})", 200, "", 4, 2400, true, "Stop", false},
        {R"({"numero": 2, "baud": 1200, "trasmissione": true})", 400, "baud", 4, 2400, true, "Stop", false},
        {R"({"trasmissione": true})", 200, "", 4, 2400, true, "Tx OK", true},
    };
    for (const auto& [body, status, field, number, baud, open, caption, on] : rows) {
        const ApiReply reply = ask(Method::Put, "/api/v1/porta", body);
        EXPECT_EQ(reply.status, status) << body;
        EXPECT_EQ(reply.body.value("campo").toString().toStdString(), field) << body;
        const QJsonObject port = ask(Method::Get, "/api/v1/porta").body;
        EXPECT_EQ(std::tuple(port.value("numero").toInt(), port.value("baud").toInt(), port.value("aperta").toBool(),
                             port.value("stato").toString().toStdString(), port.value("trasmissione").toBool()),
                  std::tuple(number, baud, open, std::string(caption), on))
            << body;
        if (status == 200) {
            EXPECT_EQ(reply.body, port) << body << ": the PUT answers with the link after it";
        }
    }
    // A port that would not open says why, and is no refusal.
    const QJsonObject failed = ask(Method::Put, "/api/v1/porta", R"({"numero": 3})").body;
    EXPECT_EQ(failed.value("errore").toString().toStdString(), "/dev/ttyS2: porta inesistente");
    EXPECT_FALSE(failed.contains("campo"));
}

TEST_F(Api, ReceiverPatchKeepsWhatItDoesNotName) {
    target.receiver.utc = true;
    target.receiver.faults = {true, 0.1, 0.2, 0.3, 9};
    ASSERT_EQ(ask(Method::Patch, "/api/v1/ricevitore", R"({"guasti": {"checksum": 0.5}})").status, 200);
    EXPECT_TRUE(target.receiver.utc);
    EXPECT_EQ(target.receiver.faults, (Faults{true, 0.1, 0.5, 0.3, 9}));
    // Checksum and cut together past 1: the menu's reason.
    EXPECT_EQ(ask(Method::Patch, "/api/v1/ricevitore", R"({"guasti": {"tronca": 0.6}})").status, 400);
}

// The index: every path served once, with all its methods and a line saying
// what it is for; a 404 leads to it and to the installed description.
TEST_F(Api, IndexListsEveryPathOnceWithItsMethods) {
    const QJsonObject index = ask(Method::Get, "/api/v1").body;
    std::map<QString, QStringList> served;
    for (const ApiRoute& route : control_routes())
        served[QString::fromLatin1(route.path)].append(QString::fromLatin1(method_name(route.method)));
    std::map<QString, QStringList> listed;
    for (const QJsonValue line : index.value("risorse").toArray()) {
        const QJsonObject o = line.toObject();
        const QString path = o.value("risorsa").toString();
        EXPECT_FALSE(listed.count(path)) << path.toStdString() << " listed twice";
        for (const QJsonValue m : o.value("metodi").toArray()) listed[path].append(m.toString());
        EXPECT_FALSE(o.value("descrizione").toString().isEmpty()) << path.toStdString() << " says nothing";
    }
    EXPECT_EQ(listed, served);
    EXPECT_EQ(listed[QStringLiteral("/api/v1/mezzi/{n}")], (QStringList{"GET", "PATCH"}));
    const QString missing = ask(Method::Get, "/api/v1/nulla").body.value("errore").toString();
    EXPECT_TRUE(missing.contains(QStringLiteral("GET /api/v1 "))) << missing.toStdString();
    EXPECT_TRUE(missing.endsWith(QString::fromUtf8(api_description_path()))) << missing.toStdString();
    EXPECT_TRUE(QString::fromUtf8(api_description_path()).startsWith(u'/')) << "an installed, absolute path";
}

TEST_F(Api, VehiclesListedAsEachIsShownAlone) {
    ASSERT_EQ(ask(Method::Patch, "/api/v1/mezzi/20", R"({"rotta": 45, "ais": {"nome": "Ultimo"}})").status, 200);
    const QJsonArray vehicles = ask(Method::Get, "/api/v1/mezzi").body.value("mezzi").toArray();
    ASSERT_EQ(vehicles.size(), static_cast<qsizetype>(fleet_size));
    for (std::size_t n = 0; n < fleet_size; ++n) {
        const std::string path = "/api/v1/mezzi/" + std::to_string(n);
        EXPECT_EQ(vehicles[static_cast<qsizetype>(n)].toObject(), ask(Method::Get, path.c_str()).body) << n;
    }
    const QJsonObject last = vehicles.last().toObject();
    EXPECT_EQ(last.value("rotta").toDouble(), 45.0);
    EXPECT_EQ(last.value("ais").toObject().value("nome").toString(), "Ultimo");
}

// The sky's options come back as they were given, in the texts vadrel.ini
// holds, and a patch changes only what it names.
TEST_F(Api, SkyOptionsComeBackAsGivenAndKeepWhatIsNotNamed) {
    const QJsonObject given = ask(Method::Patch, "/api/v1/ricevitore",
                                  R"({"satelliti": true, "maschera": 12.5, "ostacoli": "340-20:30,0-90:15",
                                      "rumore": 3, "frequenza": 5, "talker": "gn",
                                      "elenco_frasi": "RMC,GSV,GGA"})").body;
    EXPECT_EQ(given.value("maschera").toDouble(), 12.5);
    EXPECT_EQ(given.value("ostacoli").toString(), "340-20:30,0-90:15");
    EXPECT_EQ(given.value("talker").toString(), "GN");
    EXPECT_EQ(given.value("elenco_frasi").toString(), "RMC,GSV,GGA");
    EXPECT_EQ(target.receiver.sky_options.rate, 5);
    EXPECT_EQ(target.receiver.sky_options.obstructions, (std::vector<Obstruction>{{340, 20, 30}, {0, 90, 15}}));
    ASSERT_EQ(ask(Method::Patch, "/api/v1/ricevitore", R"({"rumore": 0})").status, 200);
    EXPECT_EQ(target.receiver.sky_options.mask, 12.5);
    EXPECT_TRUE(target.receiver.sky_options.satellites);
    EXPECT_EQ(ask(Method::Get, "/api/v1/ricevitore").body.value("rumore").toDouble(), 0.0);
    // The reason is the one the command line and vadrel.ini give.
    EXPECT_EQ(ask(Method::Patch, "/api/v1/ricevitore", R"({"frequenza": 3})").body.value("errore").toString(),
              QString::fromStdString(std::get<std::string>(read_rate("3"))));
}

TEST_F(Api, IdentityPatchIsAllOrNothingAndKeepsWhatItDoesNotName) {
    target.ais_settings.vehicles[5].name = "Grecale";
    ASSERT_EQ(ask(Method::Patch, "/api/v1/mezzi/5", R"({"ais": {"mmsi": "247000005"}})").status, 200);
    EXPECT_EQ(target.ais_settings.vehicles[5].mmsi, 247000005U);
    EXPECT_EQ(target.ais_settings.vehicles[5].name, "Grecale");
    const AisSettings before = target.ais_settings;
    const Vehicle vehicle = target.fleet.vehicle(5);
    // A good identity with a refused course: neither changes.
    EXPECT_EQ(ask(Method::Patch, "/api/v1/mezzi/5", R"({"rotta": 400, "ais": {"nome": "Maestrale"}})").status, 400);
    // A good course with a refused identity: neither changes.
    EXPECT_EQ(ask(Method::Patch, "/api/v1/mezzi/5", R"({"rotta": 40, "ais": {"classe": "Z"}})").status, 400);
    EXPECT_EQ(target.ais_settings, before);
    EXPECT_TRUE(target.fleet.vehicle(5).same_values(vehicle));
    const QJsonObject ais = ask(Method::Get, "/api/v1/ais").body;
    EXPECT_EQ(ais.value("mezzi").toArray()[5].toObject().value("mmsi").toString(), "247000005");
    EXPECT_EQ(ais.value("mezzi").toArray()[5].toObject().value("numero").toInt(), 5);
    ASSERT_EQ(ask(Method::Patch, "/api/v1/ais", R"({"statici_subito": true})").status, 200);
    EXPECT_TRUE(target.ais_settings.statics_at_once);
    EXPECT_FALSE(target.ais_settings.enabled) << "a switch not named stays";
}

TEST(Json, SecondCarriesTheScenariosMarksOnlyWhenThereAreSome) {
    EXPECT_FALSE(second_json("", {}, "2016-12-31T23:59:60.000Z").contains("scenario"));
    const QJsonObject second = second_json("", {}, "2016-12-31T23:59:60.000Z", {{3, 12.5, "fix perso"}});
    EXPECT_EQ(second.value("ora").toString(), "2016-12-31T23:59:60.000Z");
    const QJsonObject mark = second.value("scenario").toArray()[0].toObject();
    EXPECT_EQ(mark, (QJsonObject{{"indice", 3}, {"a", 12.5}, {"evento", "fix perso"}}));
}
// The instruments: a PATCH changes only its fields, the corrections take
// null for not known; a refusal names its field and changes nothing.
TEST_F(Api, InstrumentsChangeFieldByFieldAndRefuseWhatCannotBe) {
    const QJsonObject given = ask(Method::Patch, "/api/v1/strumenti",
                                  R"({"attivi": true, "vento_direzione": 270, "vento_nodi": 15,
                                      "profondita": 12.5, "offset_trasduttore": -0.5, "variazione": 2.5})").body;
    EXPECT_TRUE(given.value("attivi").toBool());
    EXPECT_EQ(given.value("vento_nodi").toDouble(), 15.0);
    EXPECT_EQ(given.value("offset_trasduttore").toDouble(), -0.5);
    EXPECT_EQ(given.value("variazione").toDouble(), 2.5);
    EXPECT_TRUE(given.value("deviazione").isNull());
    EXPECT_EQ(given.value("temperatura_acqua").toDouble(), 15.0) << "a field not named stays";
    ASSERT_EQ(ask(Method::Patch, "/api/v1/strumenti", R"({"variazione": null})").status, 200);
    EXPECT_EQ(target.instrument_settings.variation, std::nullopt);
    const InstrumentSettings before = target.instrument_settings;
    // body, the field named, a piece of the reason
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {R"({"vento_nodi": 200.5})", "vento_nodi", "da 0 a 200"},
        {R"({"vento_direzione": "ovest"})", "vento_direzione", "numero"},
        {R"({"profondita": 5, "corrente_nodi": -1})", "corrente_nodi", "corrente"},
        {R"({"attivi": 1})", "attivi", "true o false"},
        {R"({"deviazione": "est"})", "deviazione", "null"},
        {R"({"vento": 3})", "vento", "campo sconosciuto"},
    };
    for (const auto& [body, field, reason] : rows) {
        const ApiReply refused = ask(Method::Patch, "/api/v1/strumenti", body);
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_EQ(refused.body.value("campo").toString().toStdString(), field) << body;
        EXPECT_TRUE(refused.body.value("errore").toString().contains(QString::fromUtf8(reason)))
            << refused.body.value("errore").toString().toStdString();
    }
    EXPECT_EQ(target.instrument_settings, before);
    EXPECT_EQ(ask(Method::Get, "/api/v1/strumenti").body.value("profondita").toDouble(), 12.5);
}

TEST(Json, SecondCarriesEveryByteAndTheVehicles) {
    Vehicle v;
    v.lat = -3600.0 * 12.5;
    const std::string bytes("\r\n\0\0\0\0\0$GPRMC,1*00\r\n", 20);
    const QJsonObject second = second_json(bytes, {{2, v}});
    EXPECT_EQ(second.value("byte").toInt(), 20);
    EXPECT_EQ(second.value("inviati").toString().toLatin1().toStdString(), bytes);
    const QJsonObject vehicle = second.value("mezzi").toArray()[0].toObject();
    EXPECT_DOUBLE_EQ(vehicle.value("lat").toDouble(), -12.5);
    EXPECT_FALSE(vehicle.contains("lat_inviata")) << "no noise, nothing else said";
    // With the receiver's noise: the true position and the one the sentences said.
    const QJsonObject noisy =
        second_json(bytes, {{2, v, -3600.0 * 12.5001, 3600.0 * 0.0002}}).value("mezzi").toArray()[0].toObject();
    EXPECT_DOUBLE_EQ(noisy.value("lat").toDouble(), -12.5);
    EXPECT_DOUBLE_EQ(noisy.value("lat_inviata").toDouble(), -12.5001);
    EXPECT_DOUBLE_EQ(noisy.value("lon_inviata").toDouble(), 0.0002);
}

// vadrel.token in a real program folder: made once with mode 0600, read
// back the same, shown only when made; another key is another.
TEST(ControlToken, MadeOncePrivateThenReadBack) {
    ScratchFolder scratch;
    ProgramFolder folder(scratch.path());
    const auto first = control_token(folder), again = control_token(folder);
    const auto *made = std::get_if<ControlToken>(&first), *read = std::get_if<ControlToken>(&again);
    ASSERT_TRUE(made && read);
    EXPECT_EQ(std::tuple(made->made, made->value.size(), scratch.mode("vadrel.token"), scratch.get("vadrel.token")),
              std::tuple(true, 43u, 0600u, made->value + "\n"));
    EXPECT_NE(token_notice(*made, folder).find(made->value), std::string::npos);
    EXPECT_EQ(std::pair(read->value, read->made), std::pair(made->value, false));
    EXPECT_EQ(token_notice(*read, folder).find(made->value), std::string::npos) << "shown once, when made";
    EXPECT_NE(new_token(), made->value) << "each key drawn anew";
}

// A vadrel.token there gives its key only when it is private and holds one
// word; the file stays as it is.
TEST(ControlToken, AFileThereIsTakenOnlyWhenPrivateAndAKey) {
    const std::tuple<const char*, unsigned, const char*> rows[] = {  // bytes, mode, "=" and the key, or the refusal
        {"la-mia_chiave.di~prova+1/2=\r\n", 0600, "=la-mia_chiave.di~prova+1/2="},
        {"abcdefghijklmnopqrstuvwxyz\n", 0640, "altri utenti"},
        {"abcdefghijklmnopqrstuvwxyz\n", 0604, "altri utenti"},
        {"abc\n", 0600, "non contiene una chiave valida"},
        {"abcdefghij klmnopqrstuvwxyz\n", 0600, "non contiene una chiave valida"},
    };
    for (const auto& [bytes, mode, said] : rows) {
        ScratchFolder scratch;
        scratch.put("vadrel.token", bytes);
        ::chmod(scratch.at("vadrel.token").c_str(), mode);
        ProgramFolder folder(scratch.path());
        const auto token = control_token(folder);
        const auto* key = std::get_if<ControlToken>(&token);
        const std::string got = key ? "=" + key->value : std::get<std::string>(token);
        EXPECT_TRUE(key ? got == said : got.find(said) != std::string::npos) << bytes << ": " << got;
        EXPECT_EQ(scratch.get("vadrel.token"), bytes);
    }
}

TEST(ControlToken, LinkUnderItsNameRefusesTheFolder) {
    ScratchFolder scratch;
    ASSERT_EQ(::symlink("/etc/passwd", scratch.at("vadrel.token").c_str()), 0);
    EXPECT_THROW(ProgramFolder folder(scratch.path()), FolderRefused);
}

TEST(SameSecret, ComparesWholeSecrets) {
    EXPECT_TRUE(same_secret("abc", "abc"));
    EXPECT_FALSE(same_secret("abc", "abd"));
    EXPECT_FALSE(same_secret("abc", "ab"));
    EXPECT_FALSE(same_secret("ab", "abc"));
    EXPECT_FALSE(same_secret("", "a"));
    EXPECT_TRUE(same_secret("", ""));
}

// On real sockets.

using namespace std::chrono_literals;

bool send_all(const Descriptor& fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One reply read whole (its head and Content-Length bytes), or what came
// before the connection closed or 5 s passed.
std::string read_reply(const Descriptor& fd) {
    std::string got;
    for (std::size_t want = std::string::npos; got.size() < want && readable(fd.get(), 5000);) {
        const std::string more = read_bytes(fd.get(), 65536, 0);
        if (more.empty()) break;
        got += more;
        const std::size_t end = got.find("\r\n\r\n"), length = got.find("Content-Length: ");
        if (end != std::string::npos && length < end) want = end + 4 + std::stoul(got.substr(length + 16));
    }
    return got;
}

int status_of(const std::string& reply) { return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0; }

// Runs `work` in a thread of its own while the event loop serves.
template <typename Work>
auto off_loop(Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(run_until([&] { return result.wait_for(0s) == std::future_status::ready; }));
    return result.get();
}

Descriptor connected(quint16 port, int receive_buffer = 0) {
    return client_of("127.0.0.1:" + std::to_string(port), receive_buffer);
}

std::string request(quint16 port, const std::string& bytes) {
    return off_loop([port, bytes] {
        const Descriptor fd = connected(port);
        send_all(fd, bytes);
        return read_reply(fd);
    });
}

std::string http(const char* method, const std::string& path, const std::string& body = {},
                 const std::string& extra = "Content-Type: application/json\r\n") {
    return std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

#if !defined(__has_feature)
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

long resident_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

class ControlServerTest : public OnTheLoopback {
protected:
    FakeTarget target_;
    std::unique_ptr<ControlServer> server_;
    quint16 port_ = 0;

    // Starts server_ on `where`, its port in port_.
    void serve(ControlLimits limits = {}, ControlAddress where = {"127.0.0.1", 0}, const std::string& token = {}) {
        server_ = std::make_unique<ControlServer>(target_, limits, clock());
        const auto problem = heard(*server_).start(where, token);
        EXPECT_FALSE(problem) << *problem;
        port_ = static_cast<quint16>(std::stoi(server_->address().substr(server_->address().rfind(':') + 1)));
    }
    // The status of the reply to `bytes`, sent on a connection of its own.
    int status(const std::string& bytes) const { return status_of(request(port_, bytes)); }
};

const std::string get_state = http("GET", "/api/v1/stato");

TEST_F(ControlServerTest, RequestsOnOneConnectionAnsweredInTurn) {
    serve();
    const auto count = [](const std::string& replies) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = replies.find("HTTP/1.1 200", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    const std::string replies = off_loop([port = port_, count] {
        const Descriptor fd = connected(port);
        // Two at once (pipelined), then one more on the same connection.
        send_all(fd, http("PATCH", "/api/v1/mezzi/1", R"({"rotta": 10})") + http("GET", "/api/v1/mezzi/1"));
        std::string got;
        while (count(got) < 2 && readable(fd.get())) got += read_bytes(fd.get(), 65536, 0);
        send_all(fd, http("GET", "/api/v1/mezzi/1"));
        while (count(got) < 3 && readable(fd.get())) got += read_bytes(fd.get(), 65536, 0);
        return got;
    });
    EXPECT_EQ(count(replies), 3u) << replies;
    EXPECT_EQ(target_.fleet.vehicle(1).course, 10);
}

TEST_F(ControlServerTest, OversizedRequestsRefusedBeforeTheirBody) {
    serve();
    const std::string ten_mb(10 * 1024 * 1024, ' ');
    const long before = resident_kb();
    const std::string large = off_loop([port = port_, &ten_mb] {
        const Descriptor fd = connected(port);
        const timeval wait{5, 0};  // a server that stops reading fails the test, not hangs it
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        // The whole body, as a plain client sends it; the head apart, so that no copy of
        // the 10 MB on the client's side counts as the server's growth.
        send_all(fd, "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nContent-Length: " + std::to_string(ten_mb.size()) + "\r\n\r\n");
        send_all(fd, ten_mb);
        return read_reply(fd);
    });
    const long grown = resident_kb() - before;
    EXPECT_EQ(status_of(large), 413) << large;
    EXPECT_NE(large.find("Connection: close"), std::string::npos);
    if (!kUnderAddressSanitizer) {  // its quarantine keeps freed reads resident
        EXPECT_LT(grown, 2048) << "the body is dropped as it comes, never kept";
    }
    const std::pair<const char*, std::string> rows[] = {
        {"body in chunks", "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"length beyond any number",
         "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
        {"one byte over", "PATCH /api/v1/mezzi/0 HTTP/1.1\r\ncontent-length: 65537\r\n\r\n"},
        {"endless head", "GET /api/v1/stato HTTP/1.1\r\nX-Riempi: " + std::string(9000, 'x')},
        {"endless request line", "GET /" + std::string(9000, 'a')},
        {"two lengths, two values",
         "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 20\r\n\r\n{}"},
        {"a method Qt's server does not know", "PROPFIND /api/v1/stato HTTP/1.1\r\n\r\n"},
    };
    std::string statuses;
    for (const auto& [name, bytes] : rows) statuses += std::to_string(status(bytes)) + " ";
    EXPECT_EQ(statuses, "411 413 413 431 431 400 405 ");
    // 64 KB itself is taken.
    const std::string start = R"({"posizione": "45 N 9 E")";
    const std::string body = start + std::string(65536 - start.size() - 1, ' ') + "}";
    EXPECT_EQ(status(http("PATCH", "/api/v1/mezzi/0", body)), 200);
    EXPECT_EQ(status(get_state), 200) << "the server goes on";
}

// A route's file may pass 64 KB, up to its own limit; one such body is
// received at a time, another meanwhile is told to try again (503).
TEST_F(ControlServerTest, ARouteTakesALargerBodyOneAtATime) {
    serve({.route_body_limit = 256 * 1024});
    std::string csv = "lat,lon\n";
    for (int i = 0; csv.size() < 100 * 1024; ++i) csv += "45." + std::to_string(100000 + i) + ",9.0\n";
    const std::string put = http("PUT", "/api/v1/mezzi/0/percorso", csv, "Content-Type: text/csv\r\n");
    // A large body under way, its end held back: another gets 503 once the first is seen.
    const std::size_t held = put.find("\r\n\r\n") + 4 + 1000;
    Descriptor first = off_loop([port = port_, &put, held] {
        Descriptor fd = connected(port);
        send_all(fd, put.substr(0, held));
        return fd;
    });
    int second = 0;
    for (int tries = 0; tries < 50 && second != 503; ++tries) second = status(put);
    EXPECT_EQ(second, 503);
    const std::string reply = off_loop([&first, &put, held] {
        send_all(first, put.substr(held));
        return read_reply(first);
    });
    EXPECT_EQ(status_of(reply), 200) << "the first goes on";
    EXPECT_EQ(status(put), 200) << "and once it is done, the next";
}

// A scenario's or a fleet's body is read off the loop, the seconds go on
// meanwhile; a second of a kind while one is read is refused (409), and once
// it is put in place the next is taken.
TEST_F(ControlServerTest, ABodyIsReadOffTheLoopOneOfAKindAtATime) {
    serve();
    // (path, its body, the other kind's path and body)
    const std::tuple<const char*, const char*, const char*, const char*> rows[] = {
        {"/api/v1/scenario", "eventi: []\n", "/api/v1/flotta?verso=traccar:127.0.0.1:5023", "id;lat\n"},
        {"/api/v1/flotta?verso=traccar:127.0.0.1:5023", "id;lat\n", "/api/v1/scenario", "eventi: []\n"},
    };
    for (const auto& [path, body, other_path, other_body] : rows) {
        std::promise<void> entered;
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        target_.reading = [&entered, open, first = true]() mutable {
            if (!std::exchange(first, false)) return;
            entered.set_value();
            open.wait();
        };
        const std::string put = http("PUT", path, body, "Content-Type: text/plain\r\n");
        Descriptor first = off_loop([port = port_, &put] {
            Descriptor fd = connected(port);
            send_all(fd, put);
            return fd;
        });
        std::future<void> reading = entered.get_future();
        ASSERT_TRUE(run_until([&] { return reading.wait_for(0s) == std::future_status::ready; })) << path;
        EXPECT_EQ(status(get_state), 200) << path << ": the loop answers while the body is read";
        const std::string busy = request(port_, put);
        EXPECT_EQ(status_of(busy), 409) << busy;
        EXPECT_NE(busy.find("già in lettura"), std::string::npos) << busy;
        // The other kind is not refused: it is read after.
        Descriptor second = off_loop([port = port_, put = http("PUT", other_path, other_body, "Content-Type: text/plain\r\n")] {
            Descriptor fd = connected(port);
            send_all(fd, put);
            return fd;
        });
        gate.set_value();
        for (Descriptor* fd : {&first, &second}) {
            const std::string reply = off_loop([fd] { return read_reply(*fd); });
            EXPECT_EQ(status_of(reply), 200) << path << ": " << reply;
        }
        EXPECT_EQ(status(put), 200) << path << ": the next is taken";
        target_.reading = {};
    }
    EXPECT_EQ(target_.scenarios, (std::vector<std::string>(3, "eventi: []\n"))) << "each played once, on the loop";
    EXPECT_EQ(target_.offered_fleet, (std::pair<std::string, std::string>{"id;lat\n", "traccar:127.0.0.1:5023"}));
    const std::string put = http("PUT", "/api/v1/scenario", "eventi: []\n", "Content-Type: application/yaml\r\n");
    const std::string refused = request(port_, http("PUT", "/api/v1/scenario", "pippo: 1\n", "Content-Type: application/yaml\r\n"));
    EXPECT_EQ(status_of(refused), 400) << refused;
    EXPECT_NE(refused.find("\"campo\":\"pippo\""), std::string::npos) << refused;
    target_.replay = true;
    EXPECT_EQ(status(put), 409) << "refused while a log is replayed";
    EXPECT_EQ(target_.scenarios.size(), 3u);
}

TEST_F(ControlServerTest, ThousandIdleConnectionsBoundedAndClosed) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 1200) GTEST_SKIP() << "needs 1200 open files";
    const rlimit raised{std::max<rlim_t>(files.rlim_cur, 2200), files.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &raised);
    serve();
    const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}, {}};
    std::vector<Descriptor> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(idle.back().get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const ControlListener& listener = *server_->listener();
    EXPECT_TRUE(run_until([&] { return listener.evicted() >= 1000 - 64; }));
    EXPECT_EQ(server_->connection_count(), 64u) << "the cap";
    EXPECT_EQ(listener.refused(), 0) << "idle ones make room";
    // A real client still gets its answer, the newest of the idle ones its place.
    EXPECT_EQ(status(get_state), 200);
    now_ += 30s;
    server_->check_time_limits();
    EXPECT_EQ(server_->connection_count(), 0u) << "closed by the idle limit";
    idle.clear();
    ::setrlimit(RLIMIT_NOFILE, &files);
}

TEST_F(ControlServerTest, SlowRequestsHoldTheirPlacesOnlyUntilTheTimeLimit) {
    serve({.max_connections = 2});
    // Two clients that begin a request and never finish it.
    const Descriptor first = connected(port_), second = connected(port_);
    send_all(first, "PATCH /api/v1/mezzi/0 HTTP/1.1\r\nContent-Length: 20\r\n\r\n{\"rot");
    send_all(second, "GET /api/v1/sta");
    ASSERT_TRUE(run_until([&] { return server_->connection_count() == 2 && server_->listener()->timed_out() == 0; }));
    QCoreApplication::processEvents();
    const std::string third = request(port_, get_state);
    EXPECT_EQ(status_of(third), 503) << third;
    for (const auto& [later, left] : {std::pair(9s, 2u), std::pair(1s, 0u)}) {
        now_ += later;
        server_->check_time_limits();
        EXPECT_EQ(server_->connection_count(), left);
    }
    EXPECT_EQ(read_to_end(first), "") << "closed";
    EXPECT_EQ(status(get_state), 200);
}

TEST_F(ControlServerTest, KeyAskedBeyondTheLoopback) {
    ControlServer bare(target_);
    const auto refused = bare.start({"0.0.0.0", 0});
    EXPECT_NE(refused.value_or("").find("vadrel.token"), std::string::npos);
    EXPECT_FALSE(bare.listening());

    serve({}, {"0.0.0.0", 0}, "chiave-di-prova-1234567890");
    const std::pair<const char*, int> rows[] = {
        {"Authorization: Basic chiave-di-prova-1234567890\r\n", 401},
        {"Authorization: Bearer chiave-di-prova-1234567890\r\n", 200},
        {"Authorization: BEARER chiave-di-prova-1234567890\r\n", 200},
        {"Authorization: Bearer chiave-di-prova-1234567899\r\n", 401},
        {"Authorization: Bearer chiave-di-prova\r\n", 401},
        {"Authorization: Bearer \r\n", 401},
    };
    for (const auto& [authorization, wanted] : rows) {
        const std::string reply =
            request(port_, http("PATCH", "/api/v1/mezzi/0", R"({"rotta": 1})",
                               std::string("Content-Type: application/json\r\nHost: 10.0.0.1\r\n") + authorization));
        EXPECT_EQ(status_of(reply), wanted) << authorization;
        EXPECT_EQ(reply.find("WWW-Authenticate: Bearer") != std::string::npos, wanted == 401) << authorization;
    }
    EXPECT_EQ(status(http("GET", "/api/v1/nulla")), 401) << "no route told without the key";
    EXPECT_EQ(target_.changes, 2);
}

TEST_F(ControlServerTest, LoopbackAnswersOnlyLocalNamesAndNoOtherSite) {
    serve();
    const std::pair<const char*, int> rows[] = {
        {"Host: localhost:8080\r\n", 200},
        {"Host: [::1]:8080\r\n", 200},
        {"", 200},
        {"Host: attacker.example:8080\r\n", 403},
        {"Host: 127.0.0.1\r\nOrigin: http://attacker.example\r\n", 403},
        {"Host: 127.0.0.1\r\nOrigin: http://localhost:3000\r\n", 200},
    };
    for (const auto& [headers, wanted] : rows) {
        EXPECT_EQ(status(std::string("GET /api/v1/stato HTTP/1.1\r\n") + headers + "\r\n"), wanted) << headers;
    }
    EXPECT_NE(request(port_, get_state).find("Content-Type: application/json"), std::string::npos);
}

const std::string upgrade = "GET /api/v1/eventi HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                            "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

TEST_F(ControlServerTest, EventsRefusedToOtherSitesAndPastTheCapUntilOneLeaves) {
    serve({.max_event_clients = 2});
    const QUrl url(QString::fromStdString("ws://" + server_->address() + "/api/v1/eventi"));
    QWebSocket page(QStringLiteral("http://attacker.example")), first, second, third;
    page.open(url);
    ASSERT_TRUE(run_until([&] { return page.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server_->event_client_count(), 0u);
    first.open(url);
    ASSERT_TRUE(run_until([&] { return server_->event_client_count() == 1; }));
    second.open(url);
    ASSERT_TRUE(run_until([&] { return server_->event_client_count() == 2; })) << "a cap of two admits two";
    EXPECT_EQ(status_of(request(port_, upgrade)), 503);
    first.close();
    ASSERT_TRUE(run_until([&] { return server_->event_client_count() == 1; }));
    third.open(url);
    EXPECT_TRUE(run_until([&] { return server_->event_client_count() == 2; })) << "one that leaves makes room";
}

TEST_F(ControlServerTest, EventClientThatNeverReadsSkippedThenClosed) {
    serve();
    const Descriptor fd = connected(port_, 4096);
    send_all(fd, upgrade);
    ASSERT_TRUE(run_until([&] { return server_->event_client_count() == 1; }));
    const std::string big(256 * 1024, 'x');
    // Until the kernel's buffers are full and the second's message stays in
    // the socket: three seconds skipped in a row.
    for (int second = 0, in_a_row = 0; second < 200 && in_a_row < 3; ++second) {
        const long long before = server_->events_skipped();
        server_->publish(big, {});
        in_a_row = server_->events_skipped() > before ? in_a_row + 1 : 0;
        QCoreApplication::processEvents();
    }
    EXPECT_GT(server_->events_skipped(), 2) << "a full socket skips the second";
    EXPECT_EQ(server_->event_client_count(), 1u);
    now_ += 30s;
    server_->publish(big, {});
    EXPECT_EQ(server_->event_client_count(), 0u);
    EXPECT_NE(events_.back().find("non legge da 30 s"), std::string::npos);
}


// The tracked fleet's routes: the overview, a device by its id, a fleet file
// put for a server named in the query (percent-encoded).
TEST_F(Api, TheTrackedFleet) {
    target.fleet_overview = {3, 10, 2, {{"traccar", "127.0.0.1:5023", "f.csv", 3, 10, 2, 2, "2 di 3 collegati"}}};
    target.tracked = {{"taxi-1", 45.5, 7.25, 90.0, 40.0, 1, 1'700'000'000'000}};
    const auto request = [&](Method method, const char* path, const char* query, const char* body) {
        return answer({method, QString::fromUtf8(path), "text/csv", body, QString::fromUtf8(query)}, target);
    };
    const std::string too_long = "/api/v1/flotta/" + std::string(65, 'x');
    // (name, method, path, query, body, status, "campo" of a refusal or nullptr)
    const std::tuple<const char*, Method, const char*, const char*, const char*, int, const char*> rows[] = {
        {"overview", Method::Get, "/api/v1/flotta", "", "", 200, nullptr},
        {"device", Method::Get, "/api/v1/flotta/taxi-1", "", "", 200, nullptr},
        {"no such device", Method::Get, "/api/v1/flotta/taxi-2", "", "", 404, "id"},
        {"id too long", Method::Get, too_long.c_str(), "", "", 404, ""},
        {"put without a server", Method::Put, "/api/v1/flotta", "", "id;lat\n", 400, "verso"},
        {"put refused", Method::Put, "/api/v1/flotta", "verso=traccar:1.2.3.4:5", "", 400, "flotta"},
        {"put", Method::Put, "/api/v1/flotta", "verso=traccar%3A127.0.0.1%3A5023", "id;lat\n", 200, nullptr},
        {"delete", Method::Delete, "/api/v1/flotta", "", "", 405, ""},
    };
    for (const auto& [name, method, path, query, body, status, field] : rows) {
        const ApiReply reply = request(method, path, query, body);
        EXPECT_EQ(reply.status, status) << name;
        if (field != nullptr) {
            EXPECT_EQ(reply.body.value("campo").toString().toStdString(), field) << name;
        }
    }
    EXPECT_EQ(target.offered_fleet, (std::pair<std::string, std::string>{"id;lat\n", "traccar:127.0.0.1:5023"}));
    const QJsonObject overview = request(Method::Get, "/api/v1/flotta", "", "").body;
    EXPECT_EQ(overview.value("saltati").toInt(), 2);
    EXPECT_EQ(overview.value("server").toArray().at(0).toObject().value("stato").toString(), "2 di 3 collegati");
    const QJsonObject device = request(Method::Get, "/api/v1/flotta/taxi-1", "", "").body;
    EXPECT_EQ(device.value("rotta").toDouble(), 90.0);
    EXPECT_EQ(device.value("ultimo_rapporto_ms").toDouble(), 1.7e12);
}
}  // namespace
}  // namespace vadrel::testing
