-- What block D of the EFD ICMS/IPI file reads beyond the documents: the
-- company's own CT-e, the freight records of freight notes, cities by IBGE
-- code and postal code, and the classification of communication items.

CREATE TABLE IF NOT EXISTS korvo_fin.cidade (
    id_cidade bigint PRIMARY KEY,
    nome varchar(100) NOT NULL,
    uf char(2) NOT NULL,
    codigo_municipio_ibge numeric(7)
);
ALTER TABLE korvo_fin.cidade
    ADD COLUMN IF NOT EXISTS uf char(2),
    ADD COLUMN IF NOT EXISTS codigo_municipio_ibge numeric(7);

CREATE TABLE IF NOT EXISTS korvo_fin.cep (
    cep varchar(9) PRIMARY KEY,
    id_cidade bigint NOT NULL REFERENCES korvo_fin.cidade
);

-- CT-e issued by the company for an output note. TIPO_CTE 3 replaces the
-- CT-e of ID_CTE_SUBSTITUIDO, whose key is CHAVE_ACESSO_REFERENCIADO.
CREATE SEQUENCE korvo_fis.sq_cte;
CREATE TABLE korvo_fis.cte (
    id_cte bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_cte'),
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    sequencial_nota_saida bigint NOT NULL,
    chave_acesso varchar(44),
    tipo_cte numeric(1) DEFAULT 0,
    id_cte_substituido bigint REFERENCES korvo_fis.cte,
    chave_acesso_referenciado varchar(44),
    id_cidade_inicio_prestacao bigint REFERENCES korvo_fin.cidade,
    id_cidade_fim_prestacao bigint REFERENCES korvo_fin.cidade
);
CREATE INDEX cte_nota ON korvo_fis.cte (sequencial_nota_saida);

-- Freight record of a freight note (SEQUENCIAL_NOTA_SAIDA_FRETE) carrying a
-- sale note (SEQUENCIAL_NOTA_SAIDA). QUEMPAGA 0: the sender pays.
CREATE SEQUENCE korvo_pec.sq_frete_ctrc;
CREATE TABLE korvo_pec.frete_ctrc (
    id_frete_ctrc bigint PRIMARY KEY DEFAULT nextval('korvo_pec.sq_frete_ctrc'),
    sequencial_nota_saida_frete bigint NOT NULL,
    sequencial_nota_saida bigint,
    id_cidade_coleta bigint REFERENCES korvo_fin.cidade,
    id_cidade_entrega bigint REFERENCES korvo_fin.cidade,
    placa varchar(10),
    uf_placa char(2),
    quempaga numeric(1) DEFAULT 0,
    valor_total numeric(15,2) DEFAULT 0,
    valor_sec_cat numeric(15,2) DEFAULT 0,
    valor_despesas numeric(15,2) DEFAULT 0,
    valor_pedagio numeric(15,2) DEFAULT 0,
    valor_outros numeric(15,2) DEFAULT 0,
    id_entidade_remetente bigint REFERENCES korvo_ven.entidade,
    id_entidade_destinatario bigint REFERENCES korvo_ven.entidade
);
CREATE INDEX frete_ctrc_frete ON korvo_pec.frete_ctrc (sequencial_nota_saida_frete);

-- Classification of communication and energy items (EFD table 4.4.1).
CREATE TABLE IF NOT EXISTS korvo_fis.classificacao_item_nfe (
    id_classificacao_item_nfe bigint PRIMARY KEY,
    codigo varchar(4) NOT NULL,
    descricao varchar(200)
);
ALTER TABLE korvo_fis.classificacao_item_nfe ADD COLUMN IF NOT EXISTS codigo varchar(4);
ALTER TABLE korvo_mat.material ADD COLUMN IF NOT EXISTS id_classificacao_item_nfe bigint
    REFERENCES korvo_fis.classificacao_item_nfe;

-- Fundersul contribution of an output item (D197).
ALTER TABLE korvo_nfe.item_nota ADD COLUMN IF NOT EXISTS valor_fundersul numeric(15,2) DEFAULT 0;
