-- What the DMA and DIME files read besides the documents and the period:
-- the livestock parameter of producer entries, the accountant of a fiscal
-- year with the office's address, and the detail types of the DMA by CFOP.

CREATE TABLE IF NOT EXISTS korvo_pec.parametros (
    codigo_empresa numeric(5) PRIMARY KEY REFERENCES korvo_fis.empresa
);
-- 0: the taxes of producer entries ("FE") stay out of the books.
ALTER TABLE korvo_pec.parametros ADD COLUMN IF NOT EXISTS imprime_imposto_livros numeric(1) DEFAULT 1;

-- 1: a producer entry that is the return of a sale (its taxes count).
ALTER TABLE korvo_nfe.nota_fiscal ADD COLUMN IF NOT EXISTS imprime_nota_devolucao numeric(1) DEFAULT 0;

ALTER TABLE korvo_fis.configuracao_exercicio
    ADD COLUMN IF NOT EXISTS contador_cpf varchar(14),
    ADD COLUMN IF NOT EXISTS data_inicio timestamp(0),
    ADD COLUMN IF NOT EXISTS data_final timestamp(0),
    ADD COLUMN IF NOT EXISTS end_escritorio_contabil varchar(100),
    ADD COLUMN IF NOT EXISTS num_escritorio_contabil varchar(10),
    ADD COLUMN IF NOT EXISTS bairro_escritorio_contabil varchar(60),
    ADD COLUMN IF NOT EXISTS cep_escritorio_contabil varchar(9),
    ADD COLUMN IF NOT EXISTS fone_escritorio_contabil varchar(20);

-- The digits of a state registration, zeros on the left up to the field's
-- width. A registration of more significant digits is never cut (its first digits are
-- another taxpayer's number): it comes out whole, and the record's field
-- refuses it by name.
CREATE OR REPLACE FUNCTION korvo_fis.declaracao_inscricao(p_inscricao text, p_largura integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN length(d) > p_largura THEN d ELSE lpad(d, p_largura, '0') END
      FROM (SELECT ltrim(COALESCE(korvo.so_numero(p_inscricao), ''), '0') AS d) x
$$;

-- The companies of a company's group that are nobody's branch, with the company itself.
CREATE OR REPLACE FUNCTION korvo_fis.empresas_declarantes(p_codigo_empresa numeric) RETURNS SETOF numeric
LANGUAGE sql STABLE AS $$
    SELECT g FROM korvo_fis.empresas_grupo(p_codigo_empresa) g
     WHERE g = p_codigo_empresa
        OR NOT EXISTS (SELECT 1 FROM korvo_fis.filial f WHERE f.codigo_empresa_filial = g)
    UNION
    SELECT p_codigo_empresa
$$;

-- The DMA detail type of a CFOP: 'E' entries, 'S' exits. The listed codes
-- come first; any other code takes its type by its first digit.
CREATE TABLE korvo_fis.dma_tipo_detalhamento (
    direcao char(1) NOT NULL CHECK (direcao IN ('E', 'S')),
    cfop numeric(4) NOT NULL,
    tipo char(2) NOT NULL,
    PRIMARY KEY (direcao, cfop)
);

INSERT INTO korvo_fis.dma_tipo_detalhamento (direcao, cfop, tipo)
SELECT 'E', c, t FROM (VALUES
    ('01', ARRAY[1101,1102,1111,1113,1116,1117,1118,1120,1121,1122,1124,1125,1126,1401,1403,1501]),
    ('02', ARRAY[1151,1152,1153,1154,1408,1409]),
    ('03', ARRAY[1201,1202,1203,1204,1205,1206,1207,1208,1209,1410,1411,1503,1504]),
    ('04', ARRAY[1251,1252,1253,1254,1255,1256,1257]),
    ('05', ARRAY[1301,1302,1303,1304,1305,1306]),
    ('06', ARRAY[1351,1352,1353,1354,1355,1356]),
    ('07', ARRAY[1406,1551,1552]),
    ('08', ARRAY[1407,1556,1557]),
    ('09', ARRAY[1414,1415,1451,1452,1553,1554,1555,1901,1902,1903,1904,1905,1906,1907,1908,1909,1910,1911,1912,
                 1913,1914,1915,1916,1917,1918,1919,1920,1921,1922,1923,1924,1925,1926,1949])
) l(t, cs), unnest(cs || ARRAY(SELECT x + 1000 FROM unnest(cs) x)) c
UNION ALL
SELECT 'E', c, t FROM (VALUES
    ('01', ARRAY[3101,3102,3126,3127]),
    ('02', ARRAY[3201,3202,3205,3206,3207,3211,3503]),
    ('03', ARRAY[3251,3301,3351,3352,3353,3354,3355,3356]),
    ('04', ARRAY[3551]),
    ('05', ARRAY[3556]),
    ('06', ARRAY[3553,3930,3949])
) l(t, cs), unnest(cs) c
UNION ALL
SELECT 'S', c, t FROM (VALUES
    ('01', ARRAY[5101,5102,5103,5104,5105,5106,5109,5110,5111,5112,5113,5114,5115,5116,5117,5118,5119,5120,
                 5122,5123,5124,5125,5401,5402,5403,5405,5501,5502,
                 6101,6102,6103,6104,6105,6106,6107,6108,6109,6110,6111,6112,6113,6114,6115,6116,6117,6118,6119,6120,
                 6122,6123,6124,6125,6401,6402,6403,6404,6501,6502,
                 7101,7102,7105,7106,7127,7501]),
    ('02', ARRAY[5151,5152,5153,5155,5156,5408,5409,6151,6152,6153,6155,6156,6408,6409,
                 7201,7202,7205,7206,7207,7210,7211]),
    ('03', ARRAY[5201,5202,5205,5206,5207,5208,5209,5210,5410,5411,5503,
                 6201,6202,6205,6206,6207,6208,6209,6210,6410,6411,6503,7251,7301,7358]),
    ('04', ARRAY[5251,5252,5253,5254,5255,5256,5257,5258,6251,6252,6253,6254,6255,6256,6257,6258,
                 7551,7553,7556,7930,7949]),
    ('05', ARRAY[5301,5302,5303,5304,5305,5306,5307,6301,6302,6303,6304,6305,6306,6307]),
    ('06', ARRAY[5351,5352,5353,5354,5355,5356,5357,6351,6352,6353,6354,6355,6356,6357]),
    ('07', ARRAY(SELECT unnest(ARRAY[5412,5413,5414,5415,5451,5551,5552,5553,5554,5555,5556,5557,5931,5932,5949,
                                     6412,6413,6414,6415,6551,6552,6553,6554,6556,6557,6929,6931,6932,6949])
                 UNION ALL SELECT generate_series(5901, 5929)
                 UNION ALL SELECT generate_series(6901, 6925)))
) l(t, cs), unnest(cs) c;

CREATE OR REPLACE FUNCTION korvo_fis.dma_tipo(p_direcao text, p_cfop numeric) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(
        (SELECT d.tipo::text FROM korvo_fis.dma_tipo_detalhamento d
          WHERE d.direcao = p_direcao AND d.cfop = trunc(p_cfop)),
        CASE WHEN p_direcao = 'E' AND left(trunc(p_cfop)::text, 1) = '3' THEN '06'
             WHEN p_direcao = 'E' THEN '09'
             WHEN left(trunc(p_cfop)::text, 1) = '7' THEN '04'
             ELSE '07' END)
$$;

-- Whether an entry's listed CFOP is in the "others" list of its direction
-- (record 13 of the DMA reads the lists, not the first-digit fallback).
CREATE OR REPLACE FUNCTION korvo_fis.dma_lista(p_direcao text, p_tipo text, p_cfop numeric) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (SELECT 1 FROM korvo_fis.dma_tipo_detalhamento d
                    WHERE d.direcao = p_direcao AND d.tipo = p_tipo AND d.cfop = trunc(p_cfop))
$$;

-- The DIME's entry notes: the rural property a note names, its book date,
-- state and totals, and its tax rows.
ALTER TABLE korvo_mat.nota_entrada
    ADD COLUMN IF NOT EXISTS id_propriedade_rural bigint REFERENCES korvo_pec.propriedade_rural,
    ADD COLUMN IF NOT EXISTS situacao char(1) DEFAULT 'N',
    ADD COLUMN IF NOT EXISTS data_livro timestamp(0),
    ADD COLUMN IF NOT EXISTS uf char(2),
    ADD COLUMN IF NOT EXISTS base_icms numeric(15,2) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS valor_icms numeric(15,2) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS valor_total numeric(15,2) DEFAULT 0;
ALTER TABLE korvo_mat.categoria_nota_entrada
    ADD COLUMN IF NOT EXISTS livro_fiscal numeric(1) DEFAULT 1,
    ADD COLUMN IF NOT EXISTS isenta_valor_contabil numeric(1) DEFAULT 0;
-- TIPO_IMPOSTO 1 ICMS, 2 IPI, 11 the ICMS of the DIME's quadro 51;
-- CODIGO_TIPO_TRIBUTACAO 1 own operation, 5 retained by substitution.
CREATE TABLE IF NOT EXISTS korvo_mat.tributacao_entrada (
    sequencial_nota_entrada bigint NOT NULL REFERENCES korvo_mat.nota_entrada ON DELETE CASCADE,
    tipo_imposto numeric(2) NOT NULL,
    codigo_tipo_tributacao numeric(2) NOT NULL,
    base_calculo numeric(15,2) DEFAULT 0,
    imposto_creditado numeric(15,2) DEFAULT 0
);

-- Complement notes of the DIME's quadro 11: the order category marks the
-- notes of register 54 ('I' items, 'C' complements) that enter the books.
ALTER TABLE korvo_ven.categoria_pedido
    ADD COLUMN IF NOT EXISTS livro_fiscal numeric(1) DEFAULT 1,
    ADD COLUMN IF NOT EXISTS registro_54 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS tipo_registro_54 char(1);
ALTER TABLE korvo_mat.nota_saida ADD COLUMN IF NOT EXISTS valor_total numeric(15,2) DEFAULT 0;
-- 1 own operation, 4 substitution.
ALTER TABLE korvo_fis.tributacao_saida ADD COLUMN IF NOT EXISTS codigo_tipo_tributacao numeric(2) DEFAULT 1;

-- Returns of purchases in the DIME's quadro 11: a return note (an exit note)
-- gives back lines of entry notes to their supplier.
CREATE TABLE korvo_mat.nota_devolucao (
    sequencial_nota_devolucao bigint PRIMARY KEY,
    sequencial_nota_saida bigint NOT NULL REFERENCES korvo_mat.nota_saida,
    id_entidade_fornecedor bigint NOT NULL REFERENCES korvo_mat.fornecedor
);
CREATE TABLE korvo_mat.entrada_nota_devolucao (
    sequencial_entrada_devolucao bigint PRIMARY KEY,
    sequencial_nota_devolucao bigint NOT NULL REFERENCES korvo_mat.nota_devolucao ON DELETE CASCADE,
    sequencial_nota_entrada bigint REFERENCES korvo_mat.nota_entrada
);
CREATE TABLE korvo_mat.item_nota_devolucao (
    sequencial_item_devolucao bigint PRIMARY KEY,
    sequencial_entrada_devolucao bigint NOT NULL REFERENCES korvo_mat.entrada_nota_devolucao ON DELETE CASCADE,
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    quantidade numeric(15,4) DEFAULT 0,
    valor_unitario numeric(15,6) DEFAULT 0,
    valor_ipi_nfe numeric(15,2) DEFAULT 0,
    base_calculo_icms numeric(15,2) DEFAULT 0,
    aliquota_icms_nfe numeric(7,4) DEFAULT 0,
    valor_icms_nfe numeric(15,2) DEFAULT 0,
    base_calculo_icms_st numeric(15,2) DEFAULT 0
);

-- The rural property an exit is delivered to, named by its note or by the
-- point-of-sale sale the note belongs to (quadro 50 takes its state).
CREATE TABLE IF NOT EXISTS korvo_coop.propriedade_rural (
    id_propriedade_rural bigint PRIMARY KEY,
    nome varchar(100) NOT NULL,
    uf char(2) NOT NULL REFERENCES korvo_mat.estado
);
ALTER TABLE korvo_mat.nota_saida
    ADD COLUMN IF NOT EXISTS id_propriedade_rural bigint REFERENCES korvo_coop.propriedade_rural;
CREATE TABLE IF NOT EXISTS korvo_fin.venda_pdv (
    id_venda_pdv bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    data_venda timestamp(0),
    id_propriedade_rural bigint REFERENCES korvo_coop.propriedade_rural
);
CREATE TABLE IF NOT EXISTS korvo_fin.venda_pdv_nota (
    id_venda_pdv bigint NOT NULL REFERENCES korvo_fin.venda_pdv,
    sequencial_nota_saida bigint NOT NULL REFERENCES korvo_mat.nota_saida,
    PRIMARY KEY (id_venda_pdv, sequencial_nota_saida)
);
