-- The standard consumption of a product (0210): the product's technical
-- sheet and its items; an item stands for its own material or, when it
-- points to a component sheet, for the items of that sheet.
ALTER TABLE korvo_pcp.ficha_tecnica ALTER COLUMN codigo_produto_insumo DROP NOT NULL;
ALTER TABLE korvo_ven.produto
    ADD COLUMN IF NOT EXISTS id_ficha_tecnica bigint REFERENCES korvo_pcp.ficha_tecnica,
    ADD COLUMN IF NOT EXISTS peso_liquido numeric(15,3);
CREATE TABLE korvo_pcp.ficha_tecnica_item (
    id_ficha_tecnica_item bigint PRIMARY KEY,
    id_ficha_tecnica bigint NOT NULL REFERENCES korvo_pcp.ficha_tecnica ON DELETE CASCADE,
    tipo char(1) NOT NULL DEFAULT 'I',   -- 'G': a grouping line, no consumption
    codigo_material numeric(10) REFERENCES korvo_mat.material,
    quantidade numeric(18,6) NOT NULL DEFAULT 0,
    unidade_medida varchar(6),
    id_ficha_tecnica_componente bigint REFERENCES korvo_pcp.ficha_tecnica
);
CREATE INDEX ficha_tecnica_item_ficha ON korvo_pcp.ficha_tecnica_item (id_ficha_tecnica);

-- Card tariffs: credit ('C') or debit ('D'), for the card sales totals (1600).
ALTER TABLE korvo_pdv.cartao_tarifa
    ADD COLUMN IF NOT EXISTS descricao varchar(60),
    ADD COLUMN IF NOT EXISTS tipo_credito_debito char(1);
