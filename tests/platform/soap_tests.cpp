/*
 * Checks the SOAP layer from both ends: records are written to XML and read back, requests are
 * built, and replies are parsed from text or fetched from small loopback servers. Three fixtures
 * build on one another: SoapTest registers the sample types and compares the count of live objects
 * before and after a test, ReplyHeaderTest adds an interface with header classes, and RpcTest one
 * with rpc methods. The registries are shared by the whole process, so what one test registers is
 * still there for the next. Expected XML is compared in canonical form, and refused replies are
 * recognised by a piece of the error's text.
 */
#include "SampleTypes.h"

#include "soap/Registry.h"
#include "soap/SoapClient.h"
#include "soap/XmlSerializer.h"
#include "support/SoapTestSupport.h"

#include <gtest/gtest.h>

#include <QXmlStreamWriter>

using namespace korvo;
using namespace korvo::soap;
using namespace korvo::sample;
using korvo::testsupport::CanonicalXml;

namespace {

// Ends in a slash because the callers append the rest: kBase + "A.Itens" names the namespace of
// Item2, kBase + "B.Itens" that of Item3.
const std::string kBase = "http://example.org/contracts/2004/07/";
const std::string kArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";

// Lets a function-local static do the registration: its constructor runs the first time SetUp
// reaches it and not again, however many tests follow in the process.
struct Registered {
    Registered() { RegisterSampleTypes(); }
};

// Every record, decimal and date object counts as a TRemotable. A test that leaves one alive, or
// frees one twice, ends with a count other than the one it began with and fails in TearDown, even
// if its own checks passed.
class SoapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static Registered once;
        // Taken after the registration, so that the baseline holds whatever was alive before the
        // test body began. A derived fixture must call this SetUp first, or TearDown compares with
        // 0.
        live_ = TRemotable::LiveCount();
    }
    void TearDown() override
    {
        // The observers set by the tests capture a local vector by reference. Should a test end
        // before it takes its observer off, the next object destroyed would be logged into a
        // vector that is gone.
        TRemotable::SetDestroyObserver(nullptr);
        EXPECT_EQ(TRemotable::LiveCount(), live_) << "objects leaked or freed twice";
    }
    long live_ = 0;
};

// Expected XML: the record's root in its own namespace (prefix p), fields likewise.
std::string Doc(const std::string& ns, const std::string& root, const std::string& inner)
{
    // Declares all the prefixes the expected fragments use, whether this document needs them or
    // not: p for the record, a for arrays of simple values, b and c for the two Item namespaces, e
    // for the enumeration. The canonical form names elements by namespace and not by prefix, so
    // neither the prefixes chosen here nor the unused declarations have to match the writer's.
    return "<p:" + root + " xmlns:p=\"" + ns + "\" xmlns:i=\"" + kXsi + "\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:a=\"" + kArrays + "\" xmlns:b=\"" + kBase + "A.Itens\" xmlns:c=\"" + kBase + "B.Itens\" xmlns:e=\"" +
           kBase + "A.Enums\">" + inner + "</p:" + root + ">";
}

} // namespace

TEST_F(SoapTest, TypeRegistryMapsClassesByNamespaceAndName)
{
    auto& reg = RemClassRegistry();
    // The type class is registered before its element class: a lookup yields the type class.
    EXPECT_EQ(reg.ClassByXMLName(kBase + "A.Itens", "Item"), &Item2::SoapInfo);
    // One schema name in two namespaces: the namespace tells them apart.
    EXPECT_EQ(reg.ClassByXMLName(kBase + "B.Itens", "Item"), &Item3::SoapInfo);
    // Nothing is registered under C.Itens. The null shows that the lookup does not fall back to an
    // Item of another namespace.
    EXPECT_EQ(reg.ClassByXMLName(kBase + "C.Itens", "Item"), nullptr);
    // The element class Item4 is registered under its external name.
    auto el = reg.ClassXMLName(Item4::SoapInfo);
    // The result is dereferenced below, so a missing entry has to end the test here.
    ASSERT_TRUE(el);
    EXPECT_EQ(el->name, "Item");
    EXPECT_EQ(el->ns, kBase + "B.Itens");
    EXPECT_EQ(reg.TypeByXMLName(kBase + "A.Itens", "ArrayOfItem"), &info::ArrayOfItem);
    EXPECT_EQ(reg.TypeByXMLName(kBase + "B.Itens", "ArrayOfItem"), &info::ArrayOfItem2);
    EXPECT_EQ(reg.TypeByXMLName(kArrays, "ArrayOfint"), &info::ArrayOfint);
    EXPECT_EQ(reg.TypeByXMLName(kBase + "A.Enums", "Cor"), &info::Cor);
    // The element class answers with its type class's item names.
    EXPECT_EQ(reg.ArrayItemName(Pedido::SoapInfo, "Itens"), "Item");
    EXPECT_EQ(reg.ArrayItemName(Pedido2::SoapInfo, "Codigos"), "int");
    // Numero is no array. Asking for its item name gives an empty string and raises nothing.
    EXPECT_EQ(reg.ArrayItemName(Pedido2::SoapInfo, "Numero"), "");
}

TEST_F(SoapTest, RepeatedAndEarlyRegistrationsChangeNothing)
{
    auto& reg = RemClassRegistry();
    // SetUp has registered the sample types already, so the call that follows is at least the
    // second one. Equal counts afterwards mean that classes, types and property names are each
    // recognised as known, not appended again.
    size_t classes = reg.ClassCount(), types = reg.TypeCount(), props = reg.PropNameCount();
    RegisterSampleTypes();
    EXPECT_EQ(reg.ClassCount(), classes);
    EXPECT_EQ(reg.TypeCount(), types);
    EXPECT_EQ(reg.PropNameCount(), props);
    // A second class under a name already taken does not win the lookup.
    static const TClassInfo other = {"Other", nullptr, nullptr, nullptr, 0, nullptr};
    // The registry hands out the addresses of the class infos it was given and outlives the test,
    // which is why the info passed here is static.
    reg.RegisterXSClass(other, kBase + "A.Itens", "Other", "Item");
    EXPECT_EQ(reg.ClassByXMLName(kBase + "A.Itens", "Item"), &Item2::SoapInfo);
    // An item name for a class not registered is lost.
    static const TClassInfo unknown = {"Unknown", nullptr, nullptr, nullptr, 0, nullptr};
    reg.RegisterExternalPropName(unknown, "Lista", "[ArrayItemName=\"X\"]");
    EXPECT_EQ(reg.ArrayItemName(unknown, "Lista"), "");
    // Registering the class afterwards does not bring the item name back: it was dropped at the
    // call above, not kept until its class turned up. Classes therefore have to be registered
    // before their property names.
    reg.RegisterXSClass(unknown, "urn:x", "Unknown");
    EXPECT_EQ(reg.ArrayItemName(unknown, "Lista"), "");
}

namespace {
// The order counts: the pointers given to BuildRequest and Invoke are matched with these entries
// by position. The first must point to an int32_t, the second to a std::vector<int32_t>.
const TParamDesc kParams[] = {{"codigo", {Kind::Integer}}, {"lista", {Kind::Array, &info::ArrayOfint}}};
// The 2 is the length of kParams and is not derived from it, so a parameter added there needs a
// new count here. The same goes for the method count in the interfaces below.
const TMethodDesc kMethods[] = {{"Consultar", kParams, 2, {Kind::Record, &Pedido2::SoapInfo}}};
const TIntfInfo kTeste = {"ITeste", kMethods, 1};
// Shares its methods with kTeste but is a separate interface, as the test that uses it needs one
// that nobody has registered before. Registering it in another test could make that test fail,
// depending on the order they run in.
const TIntfInfo kLate = {"ILate", kMethods, 1};
}

TEST_F(SoapTest, InvokableRegistryKeepsFirstInterfaceAndMergesParamInfo)
{
    auto& inv = InvRegistry();
    // Method information before the interface is known is dropped.
    inv.RegisterMethodInfo(kLate, "Consultar", "", "[ReturnName=\"X\"]", 5);
    inv.RegisterInterface(kLate, "urn:late/", "utf-8");
    EXPECT_FALSE(inv.MethodInfo(kLate, "Consultar"));
    // With no method information kept, the name of the return element is made from the method's
    // name: "Consultar" + "Result". Had the early call been stored, this would be "X".
    EXPECT_EQ(inv.ReturnName(kLate, "Consultar"), "ConsultarResult");

    inv.RegisterInterface(kTeste, "urn:teste/", "utf-8");
    // The second registration differs in both namespace and encoding, so the two checks that
    // follow show that neither of them is overwritten.
    inv.RegisterInterface(kTeste, "urn:other/", "iso-8859-1");
    EXPECT_EQ(inv.Namespace(kTeste), "urn:teste/");
    EXPECT_EQ(inv.WSDLEncoding(kTeste), "utf-8");
    EXPECT_EQ(inv.InterfaceByName("ITeste"), &kTeste);
    inv.RegisterDefaultSOAPAction(kTeste, "urn:teste/ITeste/%operationName%");
    inv.RegisterInvokeOptions(kTeste, ioDocument);
    // Given twice on purpose: an option that is already set stays set and is not switched off.
    inv.RegisterInvokeOptions(kTeste, ioDocument);
    EXPECT_TRUE(inv.HasInvokeOption(kTeste, ioDocument));
    // %operationName% in the default action is replaced by the method's name, so one registration
    // serves all the methods of an interface.
    EXPECT_EQ(inv.SOAPAction(kTeste, "Consultar"), "urn:teste/ITeste/Consultar");
    inv.RegisterMethodInfo(kTeste, "Consultar", "", "[ReturnName=\"ConsultarResult\"]", 5);
    inv.RegisterParamInfo(kTeste, "Consultar", "lista", "", "[Namespace=\"urn:a\"]", 4);
    // The second call for the same parameter is merged into the first entry: flags 4 and 1 give 5,
    // the namespace "urn:a" gives way to kArrays, and the item name, absent until now, is added.
    inv.RegisterParamInfo(kTeste, "Consultar", "lista", "", "[Namespace=\"" + kArrays + "\", ArrayItemName=\"int\"]", 1);
    auto p = inv.ParamInfo(kTeste, "Consultar", "lista");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->flags, 5);  // flags are ORed
    EXPECT_EQ(p->ns, kArrays);  // the attribute is replaced
    EXPECT_EQ(p->itemName, "int");
    // A parameter nobody registered has no entry, even though its method has one and the
    // interface's description lists it.
    EXPECT_FALSE(inv.ParamInfo(kTeste, "Consultar", "codigo"));
    EXPECT_EQ(inv.MethodInfo(kTeste, "Consultar")->flags, 5);
}

TEST_F(SoapTest, NewRecordWritesOnlyItsRequiredFields)
{
    // Nothing is set, so the elements expected below are the ones without a presence flag to hold
    // them back. An unset string becomes an empty element, and an object that is null becomes a
    // nil one.
    Pedido2 p;
    EXPECT_FALSE(p.IsNumeroStored());
    EXPECT_EQ(CanonicalXml(RecordToXML(p)),
              CanonicalXml(Doc(kBase + "A.Pedidos", "Pedido", "<p:Nome/><p:Obs/><p:Data i:nil=\"true\"/>")));
}

// Presence comes from the call of the setter and not from the value, or a caller could not send 0,
// false or an empty text. A null object and an empty array are both written as nil elements, while
// an empty string is written as an element without content.
TEST_F(SoapTest, SettingEmptyZeroOrFalseMarksPresent)
{
    Pedido2 p;
    p.SetNumero("");
    p.SetQuantidade(0);
    p.SetAtivo(false);
    p.SetValor(nullptr);
    p.SetItens({});
    // Set after Itens but expected before it in the XML: the writer goes by the order in which the
    // class declares its fields, not by the order of the calls.
    p.SetCor(Cor::Vermelho);
    EXPECT_TRUE(p.IsNumeroStored() && p.IsQuantidadeStored() && p.IsAtivoStored() && p.IsValorStored());
    EXPECT_EQ(CanonicalXml(RecordToXML(p)),
              CanonicalXml(Doc(kBase + "A.Pedidos", "Pedido",
                               "<p:Numero/><p:Quantidade>0</p:Quantidade><p:Ativo>false</p:Ativo>"
                               "<p:Valor i:nil=\"true\"/><p:Cor>Vermelho</p:Cor><p:Itens i:nil=\"true\"/>"
                               "<p:Nome/><p:Obs/><p:Data i:nil=\"true\"/>")));
}

namespace {
// Builds the record that kFullInner spells out; a value changed here has to be changed there too.
// The values are picked for what writing does to them, such as characters that need escaping,
// negative numbers, an empty string inside an array and a null Variant.
std::unique_ptr<Pedido2> FullPedido()
{
    auto p = std::make_unique<Pedido2>();
    p->SetNumero("P-1 & <2>");
    p->SetQuantidade(-7);
    p->SetAtivo(true);
    // Expected as 12.34: zeros that carry no value are dropped at both ends of the text.
    p->SetValor(std::make_unique<TXSDecimal>("0012.3400"));
    p->SetCor(Cor::Lancamento);
    ArrayOfItem itens;
    for (int i = 1; i <= 2; ++i) {
        auto it = std::make_unique<Item2>();
        it->SetCodigo(i);
        itens.push_back(std::move(it));
    }
    p->SetItens(std::move(itens));
    auto principal = std::make_unique<Item2>();
    // Codigo is left unset here, and Quando in the items above. Each Item element in the expected
    // XML therefore has a single child, which shows that the presence flags belong to the object
    // and not to the class.
    principal->SetQuando(std::make_unique<TXSDateTime>(EncodeDateTime(2025, 1, 31, 10, 5, 9)));
    p->SetPrincipal(std::move(principal));
    p->SetCodigos({5, 6});
    // Nome, Obs and Data are assigned through the reference their accessors return. They have no
    // setter to mark them present and are written in any case.
    p->Nome() = "Fulano";
    p->Obs() = "x";
    p->Data() = std::make_unique<TXSDateTime>(EncodeDate(2024, 2, 29));
    p->SetExtra(Variant(std::string("texto")));
    p->SetPeso(1.5);
    ArrayOfCor cores;
    cores.push_back(Cor::A_Pagar);
    cores.push_back(Cor::Azul);
    p->SetCores(std::move(cores));
    ArrayOfItem2 outros;
    auto o = std::make_unique<Item3>();
    // Too large for 32 bits (at most 2147483647), so a Codigo read or written through the narrower
    // type would show up as a different number. It also tells Item3 from Item2, whose XML element
    // name is the same.
    o->SetCodigo(9000000000LL);
    outros.push_back(std::move(o));
    p->SetOutros(std::move(outros));
    p->SetTextos({"a", ""});
    // A Variant carries its own type into the XML: 3 goes out with i:type xs:int, and the null one
    // as a nil element that still takes its place in the array.
    p->SetValores({Variant(3), Variant()});
    p->SetGrande(-9000000000LL);
    return p;
}

// Serves as the expected output when writing and as the input when reading, which ties the two
// directions to one text. The prefixes are those that Doc declares, so it has to be wrapped by Doc
// to be well formed.
const char* const kFullInner =
    "<p:Numero>P-1 &amp; &lt;2&gt;</p:Numero><p:Quantidade>-7</p:Quantidade><p:Ativo>true</p:Ativo>"
    "<p:Valor>12.34</p:Valor><p:Cor>Lançamento</p:Cor>"
    "<p:Itens><b:Item><b:Codigo>1</b:Codigo></b:Item><b:Item><b:Codigo>2</b:Codigo></b:Item></p:Itens>"
    "<p:Principal><b:Quando>2025-01-31T10:05:09</b:Quando></p:Principal>"
    "<p:Codigos><a:int>5</a:int><a:int>6</a:int></p:Codigos>"
    "<p:Nome>Fulano</p:Nome><p:Obs>x</p:Obs><p:Data>2024-02-29T00:00:00</p:Data>"
    "<p:Extra i:type=\"xs:string\">texto</p:Extra><p:Peso>1.5</p:Peso>"
    "<p:Cores><e:Cor>A_Pagar</e:Cor><e:Cor>Azul</e:Cor></p:Cores>"
    "<p:Outros><c:Item><c:Codigo>9000000000</c:Codigo></c:Item></p:Outros>"
    "<p:Textos><a:string>a</a:string><a:string/></p:Textos>"
    "<p:Valores><a:anyType i:type=\"xs:int\">3</a:anyType><a:anyType i:nil=\"true\"/></p:Valores>"
    "<p:Grande>-9000000000</p:Grande>";
}

TEST_F(SoapTest, FullRecordIsWrittenInDeclarationOrderWithItemNamesAndNamespaces)
{
    auto p = FullPedido();
    EXPECT_EQ(CanonicalXml(RecordToXML(*p)), CanonicalXml(Doc(kBase + "A.Pedidos", "Pedido", kFullInner)));
    // The element class writes the same.
    EXPECT_EQ(RecordXMLName(Pedido::SoapInfo).name, "Pedido");
}

TEST_F(SoapTest, ReadingFillsFieldsThroughTheirPresenceFlags)
{
    auto obj = RecordFromXML(Doc(kBase + "A.Pedidos", "Pedido", kFullInner), Pedido2::SoapInfo);
    // The reader returns a pointer to the base class. The dynamic cast checks that the object
    // really was made as a Pedido2 before its fields are looked at; obj goes on owning it.
    auto* p = dynamic_cast<Pedido2*>(obj.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Numero(), "P-1 & <2>");
    EXPECT_EQ(p->Quantidade(), -7);
    EXPECT_TRUE(p->Ativo());
    EXPECT_EQ(p->Valor()->DecimalString(), "12.34");
    EXPECT_EQ(p->Cor(), Cor::Lancamento);
    ASSERT_EQ(p->Itens().size(), 2u);
    EXPECT_EQ(p->Itens()[1]->Codigo(), 2);
    EXPECT_TRUE(p->Itens()[1]->IsCodigoStored());
    // The item's XML had no Quando. Reading must leave that flag off, or the write at the end of
    // this test would add an element that the input did not have.
    EXPECT_FALSE(p->Itens()[1]->IsQuandoStored());
    EXPECT_EQ(p->Principal()->Quando()->NativeToXS(), "2025-01-31T10:05:09");
    EXPECT_EQ(p->Codigos(), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(p->Nome(), "Fulano");
    EXPECT_EQ(p->Extra().AsString(), "texto");
    EXPECT_EQ(p->Peso(), 1.5);
    ASSERT_EQ(p->Cores().size(), 2u);
    EXPECT_EQ(p->Cores()[0], Cor::A_Pagar);
    ASSERT_EQ(p->Outros().size(), 1u);
    EXPECT_EQ(p->Outros()[0]->Codigo(), 9000000000LL);  // the Item of the other namespace
    EXPECT_EQ(p->Textos(), (std::vector<std::string>{"a", ""}));
    ASSERT_EQ(p->Valores().size(), 2u);
    // The xs:int in the element's i:type makes this an integer again; were it read as plain text,
    // it would not equal Variant(3).
    EXPECT_EQ(p->Valores()[0], Variant(3));
    EXPECT_TRUE(p->Valores()[1].IsNull());
    EXPECT_EQ(p->Grande(), -9000000000LL);
    // What was read writes back the same.
    EXPECT_EQ(CanonicalXml(RecordToXML(*p)), CanonicalXml(Doc(kBase + "A.Pedidos", "Pedido", kFullInner)));
}

// Tells nil from absent: a nil element sets the field's presence flag although it brings no value,
// whereas Quantidade, which is not in the XML, stays unset. The unknown element Novo has a child,
// so the reader has to pass the whole subtree before it comes to the fields behind it.
TEST_F(SoapTest, NilAndUnknownElementsOnRead)
{
    auto obj = RecordFromXML(Doc(kBase + "A.Pedidos", "Pedido",
                                 "<p:Novo><p:X/></p:Novo><p:Principal i:nil=\"true\"/><p:Numero i:nil=\"true\"/>"),
                             Pedido2::SoapInfo);
    auto* p = static_cast<Pedido2*>(obj.get());
    EXPECT_TRUE(p->IsPrincipalStored());
    EXPECT_EQ(p->Principal(), nullptr);
    EXPECT_TRUE(p->IsNumeroStored());
    EXPECT_FALSE(p->IsQuantidadeStored());
}

TEST_F(SoapTest, BadValuesOnReadRaise)
{
    struct Case { const char* inner; };
    // One bad value for each kind of field, and two for the integer: "12a" begins like a number
    // but has something after it, and 99999999999 is all digits but does not fit 32 bits. Each
    // must raise instead of leaving a default or a part of the value.
    const Case cases[] = {{"<p:Cor>Roxo</p:Cor>"}, {"<p:Quantidade>12a</p:Quantidade>"},
                          {"<p:Quantidade>99999999999</p:Quantidade>"}, {"<p:Ativo>yes</p:Ativo>"},
                          {"<p:Valor>1,5</p:Valor>"}, {"<p:Data>31/01/2025</p:Data>"}};
    for (const auto& c : cases)
        EXPECT_THROW(RecordFromXML(Doc(kBase + "A.Pedidos", "Pedido", c.inner), Pedido2::SoapInfo), Exception) << c.inner;
}

TEST_F(SoapTest, EnumOrdinalOutOfRangeIsNotWritten)
{
    Pedido2 p;
    // An enumeration is written by name and 99 has none. The writer must raise, since an element
    // left out or empty would look like a valid order to the receiver.
    p.SetCor(static_cast<Cor>(99));
    EXPECT_THROW(RecordToXML(p), ESOAPError);
}

// Records the address of each object as it is destroyed and compares the whole sequence. Outros
// comes after Principal and Data in the declaration order, yet its item is expected before them,
// which is what shows that arrays go first.
TEST_F(SoapTest, DestructionFreesArraysFirstThenObjectsInDeclarationOrder)
{
    std::vector<const TRemotable*> log;
    auto p = std::make_unique<Pedido2>();
    ArrayOfItem itens;
    std::vector<const TRemotable*> items;
    // push_back takes the ownership and returns a plain pointer. Moving the array into the record
    // later does not move the items themselves, so these addresses can still be compared.
    for (int i = 0; i < 3; ++i) items.push_back(itens.push_back(std::make_unique<Item2>()));
    p->SetItens(std::move(itens));
    ArrayOfItem2 outros;
    const TRemotable* outro = outros.push_back(std::make_unique<Item3>());
    p->SetOutros(std::move(outros));
    auto valor = std::make_unique<TXSDecimal>("1");
    const TRemotable* valorPtr = valor.get();
    p->SetValor(std::move(valor));
    auto principal = std::make_unique<Item2>();
    auto quando = std::make_unique<TXSDateTime>();
    const TRemotable* quandoPtr = quando.get();
    principal->SetQuando(std::move(quando));
    const TRemotable* principalPtr = principal.get();
    p->SetPrincipal(std::move(principal));
    p->Data() = std::make_unique<TXSDateTime>();
    const TRemotable* dataPtr = p->Data().get();
    const TRemotable* self = p.get();

    // Set once the record is complete, so that the log holds nothing from building it. The logged
    // pointers are compared as addresses and must not be dereferenced, as their objects are going
    // away.
    TRemotable::SetDestroyObserver([&](const TRemotable* o) { log.push_back(o); });
    p.reset();
    TRemotable::SetDestroyObserver(nullptr);
    // Quando is inside Principal and comes out just before it, and the record itself is last: an
    // object is reported after what it owns.
    std::vector<const TRemotable*> expected = {items[0], items[1], items[2], outro, valorPtr,
                                               quandoPtr, principalPtr, dataPtr, self};
    EXPECT_EQ(log, expected);
}

TEST_F(SoapTest, SetterThatReplacesAnObjectFreesTheOldOne)
{
    Pedido2 p;
    auto first = std::make_unique<Item2>();
    const TRemotable* firstPtr = first.get();
    p.SetPrincipal(std::move(first));
    std::vector<const TRemotable*> log;
    TRemotable::SetDestroyObserver([&](const TRemotable* o) { log.push_back(o); });
    p.SetPrincipal(std::make_unique<Item2>());
    // No items were set before, so replacing the array frees nothing and the log stays at one
    // entry.
    p.SetItens({});
    // p was declared before log and so outlives it. An observer left in place would write the end
    // of p into a vector already destroyed.
    TRemotable::SetDestroyObserver(nullptr);
    EXPECT_EQ(log, (std::vector<const TRemotable*>{firstPtr}));
}

TEST_F(SoapTest, DecimalText)
{
    struct Case { const char* in; const char* out; };
    // Zero loses its sign, a plus sign is dropped, and a bare fraction gets a leading 0. The last
    // case has 24 digits before the point, more than a double can hold, so it comes back whole
    // only if the value does not pass through one.
    const Case cases[] = {{"0", "0"}, {"-0.0", "0"}, {"+1.50", "1.5"}, {"007", "7"}, {".5", "0.5"},
                          {"-123456789012345678901234.000100", "-123456789012345678901234.0001"}};
    for (const auto& c : cases) EXPECT_EQ(TXSDecimal(c.in).DecimalString(), c.out) << c.in;
    // The braces are needed: as a statement, TXSDecimal(bad) would declare a new variable called
    // bad instead of converting the text, and nothing would be raised.
    for (const char* bad : {"", "-", "1e5", "1.2.3", "abc", " 1"}) EXPECT_THROW(TXSDecimal{bad}, EConvertError) << bad;
    TXSDecimal d;
    d.SetAsDouble(1234.5678);
    EXPECT_EQ(d.DecimalString(), "1234.5678");
    // The usual shortest text of this double is 1e-07. An exponent is refused on reading, as "1e5"
    // above shows, so writing has to spell out the zeros.
    d.SetAsDouble(1e-7);
    EXPECT_EQ(d.DecimalString(), "0.0000001");
    EXPECT_DOUBLE_EQ(TXSDecimal("-2.25").AsDouble(), -2.25);
}

TEST_F(SoapTest, DateTimeText)
{
    struct Case { const char* in; const char* out; };
    // The zone comes back as it was given: none, Z or an offset, without shifting the time to
    // another zone. A fraction is written with three digits, so .5 becomes .500, and a date alone
    // gets midnight.
    const Case cases[] = {{"2025-01-31T10:05:09", "2025-01-31T10:05:09"},
                          {"2025-01-31T10:05:09.5", "2025-01-31T10:05:09.500"},
                          {"2025-01-31T10:05:09Z", "2025-01-31T10:05:09Z"},
                          {"2025-01-31T10:05:09-03:00", "2025-01-31T10:05:09-03:00"},
                          {"2025-01-31", "2025-01-31T00:00:00"}};
    for (const auto& c : cases) {
        TXSDateTime dt;
        dt.XSToNative(c.in);
        EXPECT_EQ(dt.NativeToXS(), c.out) << c.in;
    }
    TXSDateTime dt;
    dt.XSToNative("2025-01-31T10:05:09-03:00");
    // The sign covers the whole offset: -03:00 is -(3 * 60) = -180 minutes.
    EXPECT_EQ(dt.OffsetMinutes(), -180);
    EXPECT_EQ(DateOf(dt.AsDateTime()), EncodeDate(2025, 1, 31));
    // Shape alone is not enough: the 30th of February and hour 25 have the right form but do not
    // exist. In the last one the offset lacks its second digit and its minutes.
    for (const char* bad : {"", "2025-02-30", "2025-01-31T25:00:00", "2025/01/31", "2025-01-31T10:05:09+3"}) {
        TXSDateTime b;
        EXPECT_THROW(b.XSToNative(bad), EConvertError) << bad;
    }
}

TEST_F(SoapTest, RequestEnvelopeOfADocumentOperation)
{
    auto& inv = InvRegistry();
    inv.RegisterInterface(kTeste, "urn:teste/", "utf-8");
    inv.RegisterInvokeOptions(kTeste, ioDocument);
    inv.RegisterParamInfo(kTeste, "Consultar", "lista", "", "[Namespace=\"" + kArrays + "\", ArrayItemName=\"int\"]", 4);
    THTTPRIO rio(kTeste, "http://127.0.0.1:1/");
    int32_t codigo = 3;
    std::vector<int32_t> lista = {1, 2};
    // Arguments are passed as untyped addresses in the order of kParams. The variables must have
    // the types described there, as the compiler cannot check them through the pointers.
    std::string req = rio.BuildRequest(kMethods[0], {&codigo, &lista});
    // The parameter elements are in the interface's namespace, but the items of lista take both
    // the name int and the arrays namespace from the parameter information registered above.
    EXPECT_EQ(CanonicalXml(req),
              CanonicalXml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:a=\"" + kArrays +
                           "\"><s:Body><Consultar xmlns=\"urn:teste/\"><codigo>3</codigo><lista><a:int>1</a:int>"
                           "<a:int>2</a:int></lista></Consultar></s:Body></s:Envelope>"));
    // One pointer for two parameters. The count is checked before a missing argument could be read
    // as an address.
    EXPECT_THROW(rio.BuildRequest(kMethods[0], {&codigo}), ESOAPError);
}

TEST_F(SoapTest, ReplyFaultRaisesAndUnreachableEndpointRaises)
{
    auto& inv = InvRegistry();
    inv.RegisterInterface(kTeste, "urn:teste/", "utf-8");
    inv.RegisterInvokeOptions(kTeste, ioDocument);
    const std::string fault =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
        "<faultcode>s:Client</faultcode><faultstring>Protocolo inválido</faultstring></s:Fault></s:Body></s:Envelope>";
    // The fault arrives with status 500. The client must still read the body, or the caller would
    // learn of an HTTP error and not of the code and text in the fault.
    testsupport::LoopbackHttpServer server(testsupport::HttpReply(500, fault, true));
    THTTPRIO rio(kTeste, server.Url());
    int32_t codigo = 3;
    std::vector<int32_t> lista;
    try {
        rio.Invoke("Consultar", {&codigo, &lista});
        ADD_FAILURE() << "no fault raised";
    } catch (const ESOAPFault& f) {
        EXPECT_EQ(f.FaultCode, "s:Client");
        EXPECT_STREQ(f.what(), "Protocolo inválido");
    }
    server.Join();
    int port;
    {
        // Borrows a free port from the system and gives it up at the end of the block, which
        // leaves an address where nothing is expected to listen.
        testsupport::LoopbackHttpServer closed("");
        port = std::stoi(closed.Url().substr(17, 5));
    }
    THTTPRIO nowhere(kTeste, "http://127.0.0.1:" + std::to_string(port) + "/");
    nowhere.TimeoutSeconds = 5;
    EXPECT_THROW(nowhere.Invoke("Consultar", {&codigo, &lista}), Exception);
}

namespace {

const TMethodDesc kCabMethods[] = {{"Consultar", nullptr, 0, {Kind::String}}};
const TIntfInfo kCabecalhos = {"ICabecalhos", kCabMethods, 1};

// A document reply of Consultar whose envelope holds `header` before its body.
std::string CabReply(const std::string& header)
{
    // The header markup goes in as it is, so an empty string gives an envelope with no header
    // element at all. Prefix i is declared here so that a header can say i:nil.
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:i=\"" + kXsi + "\">" + header +
           "<s:Body><ConsultarResponse xmlns=\"urn:cab/\"><ConsultarResult>texto</ConsultarResult></ConsultarResponse>"
           "</s:Body></s:Envelope>";
}

class ReplyHeaderTest : public SoapTest {
protected:
    void SetUp() override
    {
        // Has to come first: the header classes registered below are sample types, and the base's
        // SetUp also takes the count that TearDown compares with.
        SoapTest::SetUp();
        auto& inv = InvRegistry();
        inv.RegisterInterface(kCabecalhos, "urn:cab/", "utf-8");
        inv.RegisterInvokeOptions(kCabecalhos, ioDocument);
        inv.RegisterHeaderClass(kCabecalhos, Sessao::SoapInfo, "Sessao", "urn:cab/");
        // The element's name need not be the class's: a header called Aviso is read into a Vazio.
        inv.RegisterHeaderClass(kCabecalhos, Vazio::SoapInfo, "Aviso", "urn:cab/");
    }
};

} // namespace

// Each header of a registered class is read into a record of it; any other,
// also one that says mustUnderstand, is read past, and the body is read as ever.
TEST_F(ReplyHeaderTest, ReplyHeadersAreReadIntoTheirRegisteredClasses)
{
    THTTPRIO rio(kCabecalhos, "http://127.0.0.1:1/");
    std::string text;
    // Five headers go in and three come out. Rastreio is not registered, and the Sessao in
    // urn:outro has a known name in a foreign namespace, so neither leaves a record. Inside the
    // first known Sessao the unknown Novo is skipped and Validade after it is still read.
    rio.ParseResponse(kCabMethods[0], CabReply(
        "<s:Header><x:Rastreio xmlns:x=\"urn:outro\" s:mustUnderstand=\"1\"><x:a><x:b>1</x:b></x:a></x:Rastreio>"
        "<c:Sessao xmlns:c=\"urn:cab/\" s:mustUnderstand=\"1\"><c:Token>abc</c:Token><c:Novo>x</c:Novo>"
        "<c:Validade>30</c:Validade></c:Sessao>"
        "<o:Sessao xmlns:o=\"urn:outro\"><o:Token>de outro</o:Token></o:Sessao>"
        "<Aviso xmlns=\"urn:cab/\"><Texto>ok</Texto></Aviso>"
        "<c:Sessao xmlns:c=\"urn:cab/\"><c:Token>segunda</c:Token></c:Sessao></s:Header>"), {}, &text);
    EXPECT_EQ(text, "texto");
    const auto& headers = rio.LastResponseHeaders();
    ASSERT_EQ(headers.size(), 3u);
    // Asks by the class info of Sessao2 and gets a record read as a Sessao. Of the two in the
    // reply it is the first, as the comparison with headers[0] confirms; the second can be reached
    // through the list.
    auto* sessao = dynamic_cast<const Sessao*>(rio.LastResponseHeader(Sessao2::SoapInfo));
    ASSERT_NE(sessao, nullptr);
    EXPECT_EQ(sessao, headers[0].get());
    EXPECT_EQ(sessao->Token(), "abc");
    EXPECT_EQ(sessao->Validade(), 30);
    EXPECT_TRUE(sessao->IsValidadeStored());
    auto* aviso = dynamic_cast<const Vazio*>(rio.LastResponseHeader(Vazio::SoapInfo));
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->Texto(), "ok");
    EXPECT_EQ(static_cast<const Sessao*>(headers[2].get())->Token(), "segunda");

    // A reply without a header, or with a nil one, leaves none; a known header is read within the reader's bounds.
    struct Case { std::string header; std::string error; };
    std::string deep;
    // 300 levels are more than the 256 allowed, and they lie in a field that the class knows, so
    // the bound has to hold while a record is being read and not just while unknown elements are
    // skipped.
    for (int i = 0; i < 300; ++i) deep += "<c:Token>";
    for (int i = 0; i < 300; ++i) deep += "</c:Token>";
    const Case cases[] = {
        {"", ""},
        {"<s:Header/>", ""},
        {"<s:Header><c:Sessao xmlns:c=\"urn:cab/\" i:nil=\"true\"/></s:Header>", ""},
        {"<s:Header><c:Sessao xmlns:c=\"urn:cab/\">" + deep + "</c:Sessao></s:Header>", "O XML aninha mais de 256 elementos"},
        {"<s:Header><c:Sessao xmlns:c=\"urn:cab/\"><c:Validade>trinta</c:Validade></c:Sessao></s:Header>", "trinta"},
    };
    // One client serves all the cases and starts with the three headers from above. An empty list
    // after the first case thus means that a new reply drops the old headers, and after the last
    // two that a reply whose reading fails leaves none behind.
    for (const auto& c : cases) {
        std::string error;
        try {
            rio.ParseResponse(kCabMethods[0], CabReply(c.header), {}, &text);
        } catch (const ESOAPError& e) {
            error = e.what();
        }
        if (c.error.empty()) EXPECT_EQ(error, "") << c.header;
        else EXPECT_NE(error.find(c.error), std::string::npos) << c.header << " -> " << error;
        EXPECT_TRUE(rio.LastResponseHeaders().empty()) << c.header;
    }
}

// A call keeps the headers of its own reply, a fault's too, and none after a failed exchange.
TEST_F(ReplyHeaderTest, ACallKeepsTheHeadersOfItsOwnReply)
{
    const std::string fault =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header><Sessao xmlns=\"urn:cab/\">"
        "<Token>falhou</Token></Sessao></s:Header><s:Body><s:Fault><faultcode>s:Server</faultcode>"
        "<faultstring>Erro</faultstring></s:Fault></s:Body></s:Envelope>";
    // Made without an address, because each call below sets URL to its own server. Using one
    // client throughout is what lets headers of an earlier call show up if they are not cleared.
    THTTPRIO rio(kCabecalhos, "");
    rio.TimeoutSeconds = 5;
    std::string text;
    {
        testsupport::LoopbackHttpServer server(testsupport::HttpReply(
            200, CabReply("<s:Header><Sessao xmlns=\"urn:cab/\"><Token>t1</Token></Sessao></s:Header>")));
        rio.URL = server.Url();
        rio.Call("Consultar", {}, &text);
    }
    ASSERT_EQ(rio.LastResponseHeaders().size(), 1u);
    EXPECT_EQ(static_cast<const Sessao*>(rio.LastResponseHeader(Sessao::SoapInfo))->Token(), "t1");
    {
        testsupport::LoopbackHttpServer server(testsupport::HttpReply(500, fault));
        rio.URL = server.Url();
        EXPECT_THROW(rio.Call("Consultar", {}, &text), ESOAPFault);
    }
    // Still one, not two: the fault's header replaced that of the first call. It can be read
    // although Call ended in an exception, so a caller can look at it in the handler.
    ASSERT_EQ(rio.LastResponseHeaders().size(), 1u);
    EXPECT_EQ(static_cast<const Sessao*>(rio.LastResponseHeaders()[0].get())->Token(), "falhou");
    int port;
    {
        testsupport::LoopbackHttpServer closed("");
        port = std::stoi(closed.Url().substr(17, 5));
    }
    rio.URL = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_THROW(rio.Call("Consultar", {}, &text), ESOAPError);
    // There was no reply this time, so the fault's header from the call before must be gone as
    // well; otherwise a caller would take it for part of this exchange.
    EXPECT_TRUE(rio.LastResponseHeaders().empty());
}

namespace {

// pmVar makes this a parameter that also comes back: its value stands beside the return element in
// the reply and is stored through the pointer passed to ParseResponse.
const TParamDesc kDonoParams[] = {{"OwnerData", {Kind::Variant}, pmVar}};
// The tests pick methods by index: 0 returns text, 1 an order, and 2 an integer with OwnerData
// beside it. Inserting an entry before the end would shift those numbers.
const TMethodDesc kRpcMethods[] = {
    {"Texto", nullptr, 0, {Kind::String}},
    {"Pedido", nullptr, 0, {Kind::Record, &Pedido2::SoapInfo}},
    {"Dono", kDonoParams, 1, {Kind::Integer}},
};
const TIntfInfo kRpc = {"IRpc", kRpcMethods, 3};

// An rpc/encoded reply: the operation's element holds `inner`, the body's
// other elements (the values held apart) follow it.
std::string RpcReply(const std::string& op, const std::string& inner, const std::string& apart)
{
    // `apart` is placed after the operation's element and directly in the body, which is where the
    // targets of href references are looked up.
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsi=\"" + kXsi +
           "\"><SOAP-ENV:Body><NS1:" + op + "Response xmlns:NS1=\"urn:rpc/\">" + inner + "</NS1:" + op + "Response>" +
           apart + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

class RpcTest : public SoapTest {
protected:
    void SetUp() override
    {
        SoapTest::SetUp();
        InvRegistry().RegisterInterface(kRpc, "urn:rpc/", "utf-8");
    }
    // The error that reading the reply raises; empty when it reads.
    std::string readError(const TMethodDesc& m, const std::string& xml)
    {
        THTTPRIO rio(kRpc, "http://127.0.0.1:1/");
        try {
            Variant owner;
            // A record comes back as the function's result and is freed at once, since just the
            // error matters here. The other kinds are stored through a pointer, whose type must
            // fit the method: int32_t for the one with a parameter, a string otherwise.
            if (m.result.kind == Kind::Record) rio.ParseResponse(m, xml);
            else if (m.paramCount == 1) {
                int32_t n = 0;
                rio.ParseResponse(m, xml, {&owner}, &n);
            } else {
                std::string text;
                rio.ParseResponse(m, xml, {}, &text);
            }
        } catch (const ESOAPError& e) {
            // Copies the text, as the exception ends with this block. Errors of other classes are
            // not caught and fail the test that called.
            return e.what();
        }
        return {};
    }
};

} // namespace

TEST_F(RpcTest, ReferencesLeadingBackAreRefusedNotFollowed)
{
    struct Case { int method; std::string inner, apart; };
    // The loops are closed in three ways: by a reference to itself, by two that name each other,
    // and by a field whose target is the record still being read. The last kind is not a plain
    // chain of href elements, so the reader has to remember which targets are open while it reads
    // their content.
    const Case cases[] = {
        {0, "<return href=\"#1\"/>", "<r id=\"1\" href=\"#1\"/>"},                          // to itself
        {0, "<return href=\"#1\"/>", "<a id=\"1\" href=\"#2\"/><b id=\"2\" href=\"#1\"/>"},  // 1 -> 2 -> 1
        {2, "<return>4</return><OwnerData href=\"#v\"/>", "<v id=\"v\" href=\"#v\"/>"},
        // a field of the record being read refers to the record itself
        {1, "<return href=\"#1\"/>", "<p id=\"1\"><Numero>7</Numero><Principal href=\"#1\"/></p>"},
        {1, "<return href=\"#1\"/>", "<p id=\"1\"><Principal href=\"#2\"/></p><i id=\"2\" href=\"#1\"/>"},
    };
    for (const auto& c : cases) {
        const std::string err = readError(kRpcMethods[c.method], RpcReply(kRpcMethods[c.method].name, c.inner, c.apart));
        EXPECT_NE(err.find("referência circular"), std::string::npos) << c.apart << " -> " << err;
    }
}

TEST_F(RpcTest, ReferencesAreFollowedAlongLongChainsAndToSharedTargets)
{
    // 100,000 elements, each referring on to the next, down to the value.
    std::string apart;
    // Element 0 points to 1, and so on up to 99999, which points to 100000, where the text is.
    // With one nested call per link this length could exhaust the stack; as each target differs,
    // it must not be taken for a circle either.
    const int n = 100000;
    for (int i = 0; i < n; ++i) apart += "<e id=\"" + std::to_string(i) + "\" href=\"#" + std::to_string(i + 1) + "\"/>";
    apart += "<e id=\"" + std::to_string(n) + "\" xsi:type=\"xsd:string\">fim da cadeia</e>";
    THTTPRIO rio(kRpc, "http://127.0.0.1:1/");
    std::string text;
    rio.ParseResponse(kRpcMethods[0], RpcReply("Texto", "<return href=\"#0\"/>", apart), {}, &text);
    EXPECT_EQ(text, "fim da cadeia");

    // Two items and the main item of an order are one element of the reply.
    auto obj = rio.ParseResponse(kRpcMethods[1], RpcReply("Pedido",
        "<return href=\"#p\"/>",
        "<p id=\"p\"><Numero>12</Numero><Itens><Item href=\"#i\"/><Item href=\"#i\"/></Itens><Principal href=\"#i\"/></p>"
        "<i id=\"i\"><Codigo>5</Codigo></i>"));
    // The element with id i is read three times, once per reference. That is allowed since each
    // reading has ended before the next begins, unlike a target met again while still open. Were
    // one record shared by the three places, it would be freed more than once and the count in
    // TearDown would be off.
    auto* p = static_cast<Pedido2*>(obj.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Numero(), "12");
    ASSERT_EQ(p->Itens().size(), 2u);
    EXPECT_EQ(p->Itens()[0]->Codigo(), 5);
    EXPECT_EQ(p->Itens()[1]->Codigo(), 5);
    ASSERT_TRUE(p->Principal());
    EXPECT_EQ(p->Principal()->Codigo(), 5);
}

TEST_F(RpcTest, ElementsThatShareAnIdAreRefused)
{
    struct Case { std::string inner, apart; };
    const Case cases[] = {
        {"<return href=\"#1\"/>", "<a id=\"1\" xsi:type=\"xsd:string\">primeiro</a><b id=\"1\">segundo</b>"},
        // refused even when no reference names the id
        {"<return>texto</return>", "<a id=\"x\">1</a><b id=\"y\">2</b><c id=\"x\">3</c>"},
    };
    // The first case has a reference that could mean either element, and the second has no
    // reference at all. Both are refused, so the ids are checked for the body as a whole and not
    // at the moment one is looked up.
    for (const auto& c : cases) {
        const std::string err = readError(kRpcMethods[0], RpcReply("Texto", c.inner, c.apart));
        EXPECT_NE(err.find("A resposta traz mais de um elemento com o id"), std::string::npos) << c.apart << " -> " << err;
    }
    // The same id deeper inside an element is no element of the body's and is not looked at.
    EXPECT_EQ(readError(kRpcMethods[0], RpcReply("Texto", "<return href=\"#1\"/>",
                                                 "<a id=\"1\">fim</a><b id=\"2\"><c id=\"1\"/></b>")), "");
}

TEST_F(RpcTest, ReferencesThatExpandTheReplyBeyondTheBoundAreRefused)
{
    // 10,000 items that all refer to one element of 400 tokens.
    std::string items, big = "<g id=\"g\"><Codigo>1</Codigo>";
    // The reply is small, about 17 bytes per item and one big element. Followed, the references
    // would make about 10,000 * 400 = 4,000,000 tokens, four times the bound, so the bound has to
    // count what is read through references and not the size of the text.
    for (int i = 0; i < 10000; ++i) items += "<Item href=\"#g\"/>";
    for (int i = 0; i < 200; ++i) big += "<x/>";
    big += "</g>";
    const std::string err = readError(kRpcMethods[1], RpcReply("Pedido", "<return href=\"#p\"/>",
                                                               "<p id=\"p\"><Itens>" + items + "</Itens></p>" + big));
    EXPECT_NE(err.find("limite de 1000000 elementos"), std::string::npos) << err;
}

TEST_F(RpcTest, RepliesBeyondTheReadersBoundsAreRefusedNamingTheBound)
{
    auto attributes = [](int n) {
        std::string a;
        // The names differ (a0, a1, ...) because XML forbids an attribute to occur twice in one
        // element, and that error would hide the one looked for.
        for (int i = 0; i < n; ++i) a += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        return "<return" + a + ">ok</return>";
    };
    // MaxTextBytes is 16777216, as the expected error shows. Each half has 8388609 bytes and is
    // within the bound, but together they have 16777218. Text and the CDATA section next to it
    // must therefore be counted as one value.
    const std::string longText(MaxTextBytes + 1, 'x'), half(MaxTextBytes / 2 + 1, 'y');
    struct Case { std::string inner; const char* error; };
    const Case cases[] = {
        {attributes(999), ""},
        {attributes(1001), "mais de 1000 atributos"},
        {"<return>" + longText + "</return>", "mais de 16777216 bytes"},
        {"<return>" + half + "<![CDATA[" + half + "]]></return>", "mais de 16777216 bytes"},
        {"<return a=\"" + longText + "\">ok</return>", "mais de 16777216 bytes"},
    };
    for (const auto& c : cases) {
        const std::string err = readError(kRpcMethods[0], RpcReply("Texto", c.inner, ""));
        // An empty expected error means that the reply has to be read. The input is cut to 60
        // characters in the message, since some of these cases are over 16 MiB long.
        if (*c.error) EXPECT_NE(err.find(c.error), std::string::npos) << c.inner.substr(0, 60) << " -> " << err;
        else EXPECT_EQ(err, "") << c.inner.substr(0, 60);
    }
}

namespace {

// `count` namespace declarations of prefixes named after `tag`.
std::string Declarations(const std::string& tag, int count)
{
    std::string d;
    // With tag "s" this gives xmlns:s0="urn:s", xmlns:s1="urn:s" and so on: different prefixes for
    // one namespace, so that each declaration counts by itself.
    for (int i = 0; i < count; ++i) d += " xmlns:" + tag + std::to_string(i) + "=\"urn:" + tag + "\"";
    return d;
}

} // namespace

TEST_F(RpcTest, NamespaceDeclarationsBeyondTheirBoundsAreRefusedNamingTheBound)
{
    // `levels` elements one within the other, each making `each`
    // declarations, around `innermost`.
    auto nested = [](int levels, int each, const std::string& innermost = "") {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            // The level goes into the prefix, so that no level redeclares a prefix of another one.
            // The underscore keeps the numbers apart: without it, level 1 with declaration 10 and
            // level 11 with declaration 0 would both be n110.
            open += "<x" + Declarations("n" + std::to_string(i) + "_", each) + ">";
            close += "</x>";
        }
        return "<return>ok</return>" + open + innermost + close;
    };
    const std::string perElement = "mais de 100 declarações de namespace";
    const std::string inScope = "mais de 1000 declarações de namespace em vigor";
    std::string siblings, empties;
    for (int i = 0; i < 20; ++i) {
        // Each x and its y have 200 declarations in scope at once, but the 20 siblings make 4,000
        // in total. They read without error only if the count goes down again when an element
        // ends.
        siblings += "<x" + Declarations("s", 100) + "><y" + Declarations("t", 100) + "/></x>";
        empties += "<x" + Declarations("e", 100) + "/>";
    }
    struct Case { std::string inner; std::string error; };
    // At the edge: 9 levels of 100 and the 3 from outside make 903, so 97 more reach exactly 1000
    // and are accepted, while 98 make 1001. The edge is tried on an empty element and on one with
    // content.
    const Case cases[] = {
        {nested(1, 100), ""},
        {nested(1, 101), perElement},
        {"<return xmlns=\"urn:d\"" + Declarations("p", 100) + ">ok</return>", perElement},  // the default namespace too
        // the reply's envelope and operation make three: 997 more in scope at most
        {nested(9, 100, "<y" + Declarations("z", 97) + "/>"), ""},
        {nested(9, 100, "<y" + Declarations("z", 98) + "/>"), inScope},
        {nested(9, 100, "<y" + Declarations("z", 98) + ">t</y>"), inScope},
        {nested(11, 100), inScope},
        // declarations end with their element, empty or not
        {"<return>ok</return>" + siblings, ""},
        {"<return>ok</return>" + empties, ""},
        {"<return>ok</return>" + empties + nested(9, 100, "<y" + Declarations("z", 97) + "/>"), ""},
        // neither a name that only begins as one nor a value that looks like one is a declaration
        {"<return" + [] {
             std::string a;
             // 200 is above the 100 declarations allowed for an element but well below the 1000
             // attributes, so the reply would be refused if names such as xmlnsa0 were counted as
             // declarations.
             for (int i = 0; i < 200; ++i) a += " xmlnsa" + std::to_string(i) + "=\"xmlns:x\"";
             return a;
         }() + ">ok</return>", ""},
    };
    for (const auto& c : cases) {
        const std::string err = readError(kRpcMethods[0], RpcReply("Texto", c.inner, ""));
        if (!c.error.empty()) EXPECT_NE(err.find(c.error), std::string::npos) << c.inner.substr(0, 60) << " -> " << err;
        else EXPECT_EQ(err, "") << c.inner.substr(0, 60);
    }
}

TEST_F(RpcTest, RepliesNestedBeyondTheElementBoundAreRefused)
{
    // The body, the operation's element, the order and an element it does
    // not know hold `levels` more: 256 elements deep at most.
    auto reply = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<x a=\"" + std::to_string(i) + "\">";
            close += "</x>";
        }
        return RpcReply("Pedido", "<return><Numero>7</Numero><Novo>" + open + close + "</Novo></return>", "");
    };
    THTTPRIO rio(kRpc, "http://127.0.0.1:1/");
    // Body, operation, return and Novo are 4 levels, and 4 + 252 = 256 is just allowed; the
    // envelope is not counted. With 253 the same reply is one level too deep.
    auto obj = rio.ParseResponse(kRpcMethods[1], reply(252));
    ASSERT_TRUE(obj);
    EXPECT_EQ(static_cast<Pedido2*>(obj.get())->Numero(), "7");
    // 253 is the first depth refused. 100000 has to end in the same error and not in an exhausted
    // stack, so the bound must take effect while descending.
    for (int levels : {253, 100000}) {
        const std::string err = readError(kRpcMethods[1], reply(levels));
        EXPECT_NE(err.find("O XML aninha mais de 256 elementos"), std::string::npos) << levels << " -> " << err;
    }
}

TEST_F(RpcTest, MarkupKeptAsTextHasTheNamespacesOfTheReply)
{
    // Prefixes declared around the element read, in it, redeclared and
    // undeclared within it, the default namespace and the xml prefix.
    QXmlStreamReader r(QStringLiteral(
        "<Envelope xmlns:a=\"urn:a\" xmlns=\"urn:d\"><Body><v xmlns:b=\"urn:b\">"
        "<a:x b:y=\"1\" xml:lang=\"pt\"><d/><e xmlns=\"\" z=\"2\"/><a:w xmlns:a=\"urn:a2\"><a:u a:t=\"3\">t</a:u></a:w>"
        "<a:s/></a:x><b:c/></v></Body></Envelope>"));
    // Goes to the envelope and then to its body. The fragment starts at the body, so the
    // declarations of a and of the default namespace, made on the envelope, lie outside the
    // elements that are collected.
    ASSERT_TRUE(r.readNextStartElement() && r.readNextStartElement());
    const TXmlFragment body = ReadFragment(r);
    TXmlCursor c(body, 0);
    ASSERT_TRUE(c.ReadNextStartElement());
    // The alias named xml makes ReadValue take the markup inside the element as the string's
    // value, in place of its plain text.
    static const TTypeInfo xml = {TTypeInfo::Sort::Alias, "xml"};
    std::string text;
    ReadValue(c, {Kind::String, &xml}, &text);
    // The text holds two elements side by side, x and c, so it needs a root to be parsed. The root
    // declares no prefix: the text parses only if it brings the declarations made around it in the
    // reply. Expected are also that e, with xmlns="", is in no namespace, and that s, after the
    // end of w, is back in urn:a.
    EXPECT_EQ(CanonicalXml("<r>" + text + "</r>"),
              "<{}r\n"
              "<{urn:a}x {http://www.w3.org/XML/1998/namespace}lang=pt {urn:b}y=1\n"
              "<{urn:d}d\n>\n"
              "<{}e {}z=2\n>\n"
              "<{urn:a2}w\n<{urn:a2}u {urn:a2}t=3\n  t\n>\n>\n"
              "<{urn:a}s\n>\n"
              ">\n"
              "<{urn:b}c\n>\n"
              ">\n");
}

TEST_F(RpcTest, APrefixResolvesToItsInnermostDeclarationAndBackWhenItEnds)
{
    QXmlStreamReader r(QStringLiteral(
        "<Envelope xmlns:a=\"urn:a\"><Body><v a:k=\"0\"><a:x xmlns:a=\"urn:b\" a:k=\"1\">"
        "<a:y xmlns:a=\"urn:c\" a:k=\"2\"/><a:z a:k=\"3\"/></a:x><a:w a:k=\"4\"/></v></Body></Envelope>"));
    ASSERT_TRUE(r.readNextStartElement() && r.readNextStartElement());
    const TXmlFragment body = ReadFragment(r);
    // Each element's own namespace and that of its attribute k, whose value is its place.
    struct Expected { const char *name, *ns, *attributeNs; };
    // Shows the return to the outer declaration: z follows y inside x and must get urn:b, not the
    // urn:c that ended with y, and w after x gets urn:a again. v has no prefix and there is no
    // default namespace, so its own is empty while that of its attribute is not.
    const Expected expected[] = {
        {"v", "", "urn:a"}, {"x", "urn:b", "urn:b"}, {"y", "urn:c", "urn:c"}, {"z", "urn:b", "urn:b"}, {"w", "urn:a", "urn:a"}};
    int n = 0;
    // Token 0 is the body itself. A cursor is made anew at each further token, so the namespaces
    // have to be found from a token's position and not from a walk that came through the earlier
    // ones.
    for (std::size_t i = 1; i < body.size(); ++i) {
        TXmlCursor at(body, i);
        if (!at.IsStart()) continue;
        ASSERT_LT(n, 5);
        EXPECT_EQ(at.Name().toString().toStdString(), expected[n].name);
        EXPECT_EQ(at.NamespaceUri().toString().toStdString(), expected[n].ns) << expected[n].name;
        // The value of k is the element's place, so a match proves two things at once: the
        // attribute was found under the expected namespace, and it is that of this element and not
        // of a neighbour.
        EXPECT_EQ(at.Attribute(QLatin1String(expected[n].attributeNs), QLatin1String("k")).toString().toStdString(),
                  std::to_string(n)) << expected[n].name;
        ++n;
    }
    EXPECT_EQ(n, 5);
}

TEST_F(RpcTest, RepliesLongerThanTheClientsLimitAreRefusedBeforeTheyAreRead)
{
    const std::string ok = RpcReply("Texto", "<return>dentro do limite</return>", "");
    // The limit tried is one byte less than the reply's body. The last case sets it to the exact
    // size and is read, so a reply may be as long as the limit.
    const std::string beyond = "A resposta de Texto passa do limite de " + std::to_string(ok.size() - 1) + " bytes";
    struct Case { std::string reply; std::size_t limit; std::string error; };
    const Case cases[] = {
        // 16 MiB unless the caller sets another limit; the length alone is refused
        {"HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n", 0, "A resposta de Texto passa do limite de 16777216 bytes"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 16777216\r\n\r\n", 0, "fechada antes do fim da resposta"},
        {testsupport::HttpReply(200, ok), ok.size() - 1, beyond},
        {testsupport::HttpReply(200, ok, true), ok.size() - 1, beyond},
        {testsupport::HttpReply(200, ok, true), ok.size(), ""},
    };
    for (const auto& c : cases) {
        testsupport::LoopbackHttpServer server(c.reply);
        THTTPRIO rio(kRpc, server.Url());
        // 0 stands for no limit of the case's own: the client keeps its default, which the first
        // two cases check from both sides. A length of 16777217 is refused although no byte of the
        // body is sent, and 16777216 passes and fails later, because the connection ends early.
        if (c.limit) rio.MaxReplyBytes = c.limit;
        std::string text, err;
        try {
            rio.Call("Texto", {}, &text);
        } catch (const ESOAPError& e) {
            err = e.what();
        }
        if (!c.error.empty()) EXPECT_NE(err.find(c.error), std::string::npos) << c.limit << " -> " << err;
        else EXPECT_EQ(err + text, "dentro do limite");
    }
}

TEST_F(RpcTest, ReadingSharesTheExchangesDeadline)
{
    // A deadline already past: the body's reading and its references stop.
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    std::string xml = "<b>";
    // Makes about 4,000 tokens, enough for a reader that looks at the clock just once in a while
    // to come to a look before the end.
    for (int i = 0; i < 2000; ++i) xml += "<i/>";
    xml += "</b>";
    QXmlStreamReader r(QString::fromStdString(xml));
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_THROW(ReadFragment(r, past), ESOAPError);

    QXmlStreamReader body(QStringLiteral("<Body><r href=\"#1\"/><v id=\"1\">x</v></Body>"));
    ASSERT_TRUE(body.readNextStartElement());
    // Collected without a deadline, so that the error expected below can come from nothing but
    // following the reference.
    const TXmlFragment tokens = ReadFragment(body);
    // The deadline goes to refs, which is not an argument of ReadValue, yet the error below
    // depends on it. It looks unused but has to be alive while the value is read.
    TMultiRefs refs(tokens, past);
    TXmlCursor c(tokens, 0);
    ASSERT_TRUE(c.ReadNextStartElement());
    std::string text;
    try {
        ReadValue(c, {Kind::String}, &text);
        ADD_FAILURE() << "read past the deadline";
    } catch (const ESOAPError& e) {
        EXPECT_NE(std::string(e.what()).find("prazo"), std::string::npos) << e.what();
    }
}

TEST_F(RpcTest, AReplyOfFewElementsWithManyPrefixedAttributesStopsAtTheDeadline)
{
    // Within every bound: elements that declare namespaces one within the
    // other, then siblings with attributes of the outermost prefix. Fewer
    // elements than any count of tokens between looks at the clock: the
    // deadline is looked at on each of them.
    std::string xml = "<Body>", close = "</Body>";
    // 9 levels of 100 declarations are 900 in scope, under the bound of 1000. The closing tags are
    // put in front of what is there already, as the innermost element has to end first.
    for (int i = 0; i < 9; ++i) {
        xml += "<x" + Declarations("n" + std::to_string(i) + "_", 100) + ">";
        close = "</x>" + close;
    }
    for (int s = 0; s < 5; ++s) {
        xml += "<y";
        // Prefix n0_0 is the first one declared on the outermost x, so a search from the innermost
        // declaration outwards goes through nearly all 900 for each attribute. 5 * 999 attributes
        // make that a lot of work in a reply of 15 elements.
        for (int i = 0; i < 999; ++i) xml += " n0_0:a" + std::to_string(i) + "=\"1\"";
        xml += "/>";
    }
    xml += close;
    // Shows that the reply breaks no bound, so that an error raised below is due to the deadline.
    ASSERT_NO_THROW(CheckXmlLimits(xml));
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    // Reading and skipping are separate functions and must each look at the deadline. Each turn
    // needs a new reader, as the exception leaves the old one in the middle of the document.
    for (bool skip : {false, true}) {
        QXmlStreamReader r(QString::fromStdString(xml));
        ASSERT_TRUE(r.readNextStartElement());
        try {
            if (skip) SkipFragment(r, past);
            else ReadFragment(r, past);
            ADD_FAILURE() << "read past the deadline" << skip;
        } catch (const ESOAPError& e) {
            EXPECT_NE(std::string(e.what()).find("dentro do prazo da troca"), std::string::npos) << e.what();
        }
    }
    // Without a deadline the same reply reads whole, each attribute in the outermost namespace.
    QXmlStreamReader r(QString::fromStdString(xml));
    ASSERT_TRUE(r.readNextStartElement());
    const TXmlFragment f = ReadFragment(r);
    TXmlCursor c(f, 0);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(c.ReadNextStartElement());
    for (int s = 0; s < 5; ++s) {
        ASSERT_TRUE(c.ReadNextStartElement());
        // The namespace comes from the tag that Declarations was given for level 0, "n0_". The
        // last attribute is asked for, by its namespace and then without one, where it must not be
        // found.
        EXPECT_EQ(c.Attribute(QLatin1String("urn:n0_"), QLatin1String("a998")).toString(), "1");
        EXPECT_EQ(c.Attribute(QLatin1String(""), QLatin1String("a998")).toString(), "");
        // y has no children. Without leaving it here, the next step would find its end instead of
        // the following sibling, and the assertion would fail on the second turn.
        c.SkipCurrentElement();
    }
}

TEST_F(RpcTest, TransportErrorsOfEveryBindingAreSoapErrorsAndTheExchangeHasADeadline)
{
    int port;
    {
        testsupport::LoopbackHttpServer closed("");
        port = std::stoi(closed.Url().substr(17, 5));
    }
    // The two bindings send their requests in different forms, but a caller should be able to
    // catch a failed connection as ESOAPError with both.
    for (TBinding b : {TBinding::Soap, TBinding::HttpPost}) {
        THTTPRIO rio(kRpc, "http://127.0.0.1:" + std::to_string(port) + "/");
        rio.Binding = b;
        rio.TimeoutSeconds = 5;
        std::string text;
        EXPECT_THROW(rio.Call("Texto", {}, &text), ESOAPError) << static_cast<int>(b);
    }
    // A peer that drips its reply within every step's time-out is stopped by
    // the deadline: three time-outs by default, or the one set.
    for (int deadline : {0, 1}) {
        std::vector<std::string> parts = {"HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n"};
        // The announced 60 bytes come one by one, each in time for the 1 second allowed per step.
        // The step's time-out starts over with every byte and so does not end the exchange; the
        // deadline for the whole has to.
        for (int i = 0; i < 60; ++i) parts.emplace_back(1, ' ');
        testsupport::ScriptedServer server(parts, 200);
        THTTPRIO rio(kRpc, server.Url());
        rio.TimeoutSeconds = 1;
        // 0 leaves the deadline to be derived: 3 * 1 second of time-out gives the 3 seconds in the
        // expected message. With 1 the value set is used, and the message has the singular
        // "segundo".
        rio.DeadlineSeconds = deadline;
        std::string text;
        try {
            rio.Call("Texto", {}, &text);
            ADD_FAILURE() << "no deadline";
        } catch (const ESOAPError& e) {
            const std::string expected = deadline ? "excedeu o prazo de 1 segundo" : "excedeu o prazo de 3 segundos";
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}
