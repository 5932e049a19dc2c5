-- What a third party's processing consumed as the layouts of 2015 and 2016
-- read it (K255): the output notes that sent the inputs to the processor
-- under a production order, and the raw materials a product's production
-- group takes, each counted by the produced product's yield.

-- Production groups, each in a production family.
CREATE TABLE korvo_pcp.grupo (
    codigo_grupo numeric(5) PRIMARY KEY,
    descricao varchar(100) NOT NULL,
    codigo_familia numeric(5) REFERENCES korvo_pcp.familia
);
-- A product's production group and its yields (percent of its inputs that
-- become product): RENDIMENTO_COMPOSTO when set, else RENDIMENTO_PADRAO.
ALTER TABLE korvo_ven.produto
    ADD COLUMN IF NOT EXISTS codigo_grupo_pcp numeric(5) REFERENCES korvo_pcp.grupo,
    ADD COLUMN IF NOT EXISTS rendimento_padrao numeric(9,4) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS rendimento_composto numeric(9,4) DEFAULT 0;

-- The products that are raw materials of a group.
CREATE TABLE korvo_pcp.grupo_materia_prima (
    codigo_grupo numeric(5) NOT NULL REFERENCES korvo_pcp.grupo ON DELETE CASCADE,
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    PRIMARY KEY (codigo_grupo, codigo_produto)
);
-- The materials a family's production may take as raw material.
CREATE TABLE korvo_pcp.familia_materia_prima (
    codigo_familia numeric(5) NOT NULL REFERENCES korvo_pcp.familia ON DELETE CASCADE,
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    PRIMARY KEY (codigo_familia, codigo_material)
);

-- Output notes that sent inputs for processing under an order (the
-- period's production tables are rebuilt from the orders, so the order
-- carries the link).
CREATE TABLE korvo_pcp.tabela_pcp_rem_beneficiamento (
    id_rem_beneficiamento bigint PRIMARY KEY,
    id_ordem_producao bigint NOT NULL REFERENCES korvo_pcp.ordem_producao ON DELETE CASCADE,
    sequencial_nota bigint NOT NULL REFERENCES korvo_mat.nota_saida,
    UNIQUE (id_ordem_producao, sequencial_nota)
);
CREATE INDEX tabela_pcp_rem_beneficiamento_nota ON korvo_pcp.tabela_pcp_rem_beneficiamento (sequencial_nota);
