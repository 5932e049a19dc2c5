-- The PGVAT file: the document-type codes it declares and the value forms
-- its record queries share.

-- Freight of an item, added to its value in the exit records.
ALTER TABLE korvo_nfe.item_nota ADD COLUMN IF NOT EXISTS valor_frete numeric(15,2) DEFAULT 0;

-- The file's document-type code of each document model.
CREATE TABLE IF NOT EXISTS korvo_fis.pgvat_tipo_documento (
    modelo varchar(2) PRIMARY KEY,
    codigo_chave varchar(2) NOT NULL
);
INSERT INTO korvo_fis.pgvat_tipo_documento (modelo, codigo_chave) VALUES
    ('01', '01'), ('1A', '01'), ('04', '04'), ('06', '06'), ('07', '07'), ('08', '08'), ('21', '21'),
    ('22', '22'), ('55', '31'), ('57', '32')
ON CONFLICT (modelo) DO NOTHING;

CREATE SCHEMA IF NOT EXISTS pkg_pgvat;

-- An amount truncated to two decimals, with a comma: 12,50. The number's own
-- text is the picture's, and cheaper; a value beyond the picture's 16 whole
-- digits keeps the picture's "#". Stable as to_char is: declared immutable,
-- these were never inlined and ran as function calls, most of a month's time.
CREATE OR REPLACE FUNCTION pkg_pgvat.valor(p_valor numeric) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN abs(trunc(COALESCE(p_valor, 0), 2)) < 1e16
                THEN replace(CAST(trunc(COALESCE(p_valor, 0), 2) AS text), '.', ',')
                ELSE replace(to_char(trunc(COALESCE(p_valor, 0), 2), 'FM9999999999999990.00'), '.', ',') END
$$;

-- A quantity truncated to three decimals and written with two, rounded as
-- the picture rounds: 1.239 is 1,24.
CREATE OR REPLACE FUNCTION pkg_pgvat.quantidade(p_valor numeric) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN abs(round(trunc(COALESCE(p_valor, 0), 3), 2)) < 1e16
                THEN replace(CAST(round(trunc(COALESCE(p_valor, 0), 3), 2) AS text), '.', ',')
                ELSE replace(to_char(trunc(COALESCE(p_valor, 0), 3), 'FM9999999999999990.00'), '.', ',') END
$$;

-- The item code: a product code beginning with "M" becomes "99" and the rest;
-- with the fallback, a missing code becomes "99" and the material code.
CREATE OR REPLACE FUNCTION pkg_pgvat.cod_merc(p_codigo_produto text, p_codigo_material numeric, p_fallback boolean)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN NULLIF(p_codigo_produto, '') IS NULL THEN
                     CASE WHEN p_fallback AND p_codigo_material IS NOT NULL THEN '99' || CAST(p_codigo_material AS text) ELSE '' END
                WHEN left(p_codigo_produto, 1) = 'M' THEN '99' || substr(p_codigo_produto, 2)
                ELSE p_codigo_produto END
$$;
