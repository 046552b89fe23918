// Placeholder bodies until the SQLite backend lands: every operation raises 3251.
#include "db/engine/engine.h"
#include "db/engine/error_numbers.h"
#include "platform/runtime_error.h"

namespace taliv::dao {
namespace detail {
// The only state here is the error collection that Errors() returns; no code in this file adds
// entries to it, so it stays empty.
struct EngineState {
    ErrorCollection errors;
};
class Connection {};
// The virtual destructor lets a Recordset destroy the RowSource it owns through its
// std::unique_ptr.
class RowSource {
  public:
    virtual ~RowSource() = default;
};
}  // namespace detail

namespace {
// Every operation that is not available here throws kOperationNotSupported with source "DAO";
// [[noreturn]] lets the value-returning members below end without a return statement.
[[noreturn]] void notYet() {
    throw RuntimeError(jet::kOperationNotSupported, "Operação não suportada.", "DAO");
}
}  // namespace

std::string jet::describe(int32_t number) {
    return errorDescription(number);
}

// The index is ignored; any Item call throws.
const ErrorEntry& ErrorCollection::Item(int32_t) const {
    notYet();
}
const Field& TableDef::Fields(std::string_view) const {
    notYet();
}
const Field& TableDef::Fields(int32_t) const {
    notYet();
}

// Only the source and the type are stored, so a Recordset can be built and destroyed even though
// every read throws.
Recordset::Recordset(std::unique_ptr<detail::RowSource> source, int32_t type)
    : source_(std::move(source)), type_(type) {}
Recordset::~Recordset() = default;
bool Recordset::Eof() const {
    notYet();
}
void Recordset::MoveNext() {
    notYet();
}
Field Recordset::Fields(std::string_view) const {
    notYet();
}
Field Recordset::Fields(int32_t) const {
    notYet();
}
int32_t Recordset::FieldCount() const {
    notYet();
}
std::vector<std::string> Recordset::FieldNames() const {
    notYet();
}
// IsOpen gives false and Close does nothing, so code that checks or closes a recordset runs
// without raising.
bool Recordset::IsOpen() const {
    return false;
}
void Recordset::Close() {}

QueryDef::QueryDef(std::shared_ptr<detail::Connection> connection, std::string name)
    : connection_(std::move(connection)), name_(std::move(name)) {}
std::string QueryDef::SQL() const {
    notYet();
}
void QueryDef::SQL(const std::string&) {
    notYet();
}
std::string QueryDef::Connect() const {
    notYet();
}
void QueryDef::Connect(const std::string&) {
    notYet();
}
int32_t QueryDef::ODBCTimeout() const {
    notYet();
}
void QueryDef::ODBCTimeout(int32_t) {
    notYet();
}
bool QueryDef::ReturnsRecords() const {
    notYet();
}
void QueryDef::ReturnsRecords(bool) {
    notYet();
}
bool QueryDef::IsPassThrough() const {
    notYet();
}
std::unique_ptr<Recordset> QueryDef::OpenRecordset(int32_t, int32_t) {
    notYet();
}

Database::Database(std::shared_ptr<detail::Connection> connection)
    : connection_(std::move(connection)) {}
Database::~Database() = default;
const std::string& Database::Name() const {
    notYet();
}
// A Database reports itself closed and not exclusive; Close and QueryDefsRefresh do nothing and
// RecordsAffected gives 0, so only the calls that read or change data throw.
bool Database::IsOpen() const {
    return false;
}
bool Database::IsExclusive() const {
    return false;
}
void Database::Close() {}
TableDef Database::TableDefs(std::string_view) const {
    notYet();
}
std::vector<std::string> Database::TableDefNames() const {
    notYet();
}
void Database::CreateTableLink(const std::string&, const std::string&, const std::string&,
                               const std::vector<std::string>&) {
    notYet();
}
QueryDef Database::QueryDefs(std::string_view) const {
    notYet();
}
std::vector<std::string> Database::QueryDefNames() const {
    notYet();
}
void Database::QueryDefsRefresh() {}
QueryDef Database::CreateQueryDef(const std::string&, const std::string&) {
    notYet();
}
void Database::DeleteQueryDef(std::string_view) {
    notYet();
}
std::unique_ptr<Recordset> Database::OpenRecordset(const std::string&, int32_t, int32_t) {
    notYet();
}
void Database::Execute(const std::string&, int32_t) {
    notYet();
}
int32_t Database::RecordsAffected() const {
    return 0;
}
void Database::BeginTrans() {
    notYet();
}
void Database::CommitTrans() {
    notYet();
}
void Database::Rollback() {
    notYet();
}
void Database::NewPassword(const std::string&, const std::string&) {
    notYet();
}

// SetOption records nothing, so Option always gives an empty Variant, and SetTransportFactory
// drops the factory it is given.
Engine::Engine() : state_(std::make_shared<detail::EngineState>()) {}
Engine::~Engine() = default;
void Engine::SetOption(int32_t, const Variant&) {}
Variant Engine::Option(int32_t) const {
    return {};
}
std::unique_ptr<Database> Engine::OpenDatabase(const std::string&, bool, bool, const std::string&) {
    notYet();
}
void Engine::CreateDatabase(const std::string&, const std::string&) {
    notYet();
}
const ErrorCollection& Engine::Errors() const {
    return state_->errors;
}
void Engine::SetTransportFactory(TransportFactory) {}

// The engine is a function-local static, built on the first call (C++ makes that initialization
// thread-safe) and destroyed at program exit; every call returns the same instance.
Engine& DBEngine() {
    static Engine engine;
    return engine;
}

}  // namespace taliv::dao
