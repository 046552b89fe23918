// configBASE: the store settings the product lookup needs beyond the product tables - whether
// scale barcodes are recognised and how they are cut, and whether barcode rows carry their own
// box quantity and price. Computed once, when the default instance is created by the first
// price query that needs one of them, through a second connection to the same database that
// exists only while they are read. No failure leaves the construction. Window thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace taliv {
class Camada_BaseDados;
}

namespace taliv::lookup {

struct LookupContext;

class configBASE {
  public:
    // Class_Initialize: reads every property (see the .cpp for the steps).
    explicit configBASE(LookupContext& context);
    ~configBASE();

    bool Pode_Usar_BOX_v11 = false;
    int16_t DigitoInicial = 0;
    int16_t DigitosCodigo = 0;
    int16_t DigitosPreco = 0;
    bool Balanca = false;

  private:
    void AbrirConfiguracao();
    bool fPodeUsarBox();

    LookupContext& context_;
    std::unique_ptr<Camada_BaseDados> base_;  // the own instance, only during construction
};

// The default instance, created on its first use.
configBASE& defaultConfig(LookupContext& context);

}  // namespace taliv::lookup
