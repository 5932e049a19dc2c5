#include "declarations/engine/U_Declarante.h"

#include "core/Strings.h"
#include "db/Query.h"
#include "frame/dados/U_RegistroFixo.h"
#include "frame/dados/U_Cadastro.h"

namespace korvo {

namespace {

std::string ComZeros(const std::string& digitos, size_t largura)
{
    return digitos.size() < largura ? std::string(largura - digitos.size(), '0') + digitos : digitos;
}

} // namespace

void ConfereDeclarante(int codigoEmpresa, const char* grupo, const char* declarante)
{
    TQuery q;
    q.SQL().SetText(std::string("SELECT e.cgc AS cgc_empresa, e.inscricao_estadual AS inscricao_empresa,\n"
                                "       d.codigo_empresa, d.cgc, d.inscricao_estadual, d.uf, d.tipo_pessoa, ") +
                    (grupo ? std::string("(SELECT count(*) FROM ") + grupo + "(e.codigo_empresa))" : std::string("1")) +
                    " AS grupo\n  FROM korvo_fis.empresa e\n  JOIN korvo_fis.empresa d ON d.codigo_empresa = " +
                    (declarante ? std::string("COALESCE(") + declarante + "(e.codigo_empresa), e.codigo_empresa)"
                                : std::string("e.codigo_empresa")) +
                    "\n WHERE e.codigo_empresa = :codigo_empresa");
    q.ParamByName("codigo_empresa").SetInteger(codigoEmpresa);
    q.Open();
    ExigeLinha(q, "Informe a empresa da declaração: ela não está no cadastro de empresas.");
    const std::string inscricaoEmpresa = Trim(q.FieldByName("inscricao_empresa").AsString());
    if (Trim(q.FieldByName("cgc_empresa").AsString()).empty())
        throw EDeclaracaoIncompleta("Informe o CNPJ da empresa no seu cadastro.");
    // An exempt company has no registration for the state's declaration.
    if (inscricaoEmpresa.empty() || UpperCaseAscii(inscricaoEmpresa) == "ISENTO")
        throw EDeclaracaoIncompleta("Informe a inscrição estadual da empresa no seu cadastro.");
    const std::string cnpj = Trim(q.FieldByName("cgc").AsString());
    const std::string inscricao = Trim(q.FieldByName("inscricao_estadual").AsString());
    const std::string uf = Trim(q.FieldByName("uf").AsString());
    const bool pessoa = Trim(q.FieldByName("tipo_pessoa").AsString()) == "F";
    const int codigo = q.FieldByName("codigo_empresa").AsInteger();
    const std::string quem = codigo == codigoEmpresa ? std::string("da empresa")
                                                     : "da matriz do grupo (empresa " + std::to_string(codigo) + ")";
    if (q.FieldByName("grupo").AsInteger() == 0)
        throw EDeclaracaoIncompleta("Informe o CNPJ e a inscrição estadual da empresa no seu cadastro: com eles não se "
                                    "encontra empresa alguma do grupo.");
    // The files write the number's digits with zeros on the left; an
    // alphanumeric CNPJ is held to its own rule (a numeric field of a layout
    // refuses it by name).
    if (pessoa ? !CpfValido(ComZeros(SoDigitosDe(cnpj), 11))
               : !CnpjAlfanumerico(cnpj) && !CnpjValido(ComZeros(SoDigitosDe(cnpj), 14)))
        throw EDeclaracaoIncompleta(std::string("Corrija o ") + (pessoa ? "CPF " : "CNPJ ") + quem + " no seu cadastro: " +
                                    cnpj + " não tem os dígitos verificadores de um " + (pessoa ? "CPF." : "CNPJ."));
    if (!InscricaoEstadualValida(uf, inscricao))
        throw EDeclaracaoIncompleta("Corrija a inscrição estadual " + quem + " no seu cadastro: " + inscricao +
                                    " não tem os dígitos verificadores de uma inscrição de " + uf + ".");
}

void ConfereCpfContador(const std::string& cpf)
{
    if (SemConteudo(cpf) || CpfValido(cpf)) return;
    throw EDeclaracaoIncompleta("Corrija o CPF do contabilista na configuração do exercício da empresa: " + Trim(cpf) +
                                " não tem os dígitos verificadores de um CPF.");
}

} // namespace korvo
