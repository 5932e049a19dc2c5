-- The GIA of the demo company: the version of the program that reads the
-- file (record 01 of the São Paulo layout).
UPDATE korvo_fis.empresa SET versao_front_end = '4.01' WHERE codigo_empresa = 1 AND versao_front_end IS NULL;
